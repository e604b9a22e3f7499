#pragma once

#include <juce_core/juce_core.h>

namespace temolan::test
{
/** A fresh temporary folder that also stands in for HOME and XDG_CONFIG_HOME while it
    lives, so settings, presets and recordings never touch the real user's files. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
    juce::String savedHome, savedConfig;
    bool hadHome = false, hadConfig = false;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};
} // namespace temolan::test
