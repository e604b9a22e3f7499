#pragma once

#include "ui/toolkit/SettingsFile.h"

#include <memory>

/** The standalone program's own settings: the audio device, the window position and the last
    plug-in state, which JUCE's standalone shell keeps apart from the interface settings. */
namespace temolan::shellsettings
{
/** ~/.config/TEMOLAN.settings, where JUCE's shell has always kept them. */
juce::File getFile();

/** The settings in that file, read with the guarded reader. The shell reads the audio device
    set-up ("audioSetup") as an XML document: a file whose value is none, like a file that is
    not a settings file at all, is moved aside and the program starts with the defaults. */
std::unique_ptr<SettingsFile> open (const juce::File& file = getFile());
} // namespace temolan::shellsettings
