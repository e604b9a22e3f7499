// A process that saves two user presets and a settings file over and over, as a user who
// keeps pressing save would, until it is killed: the tests kill it at random moments and
// start again on what it left behind.
//
// usage: SavingChild SETTINGS_FILE
// The presets go to the preset folder under HOME/XDG_CONFIG_HOME. Prints the number of each
// round once both presets and the settings of that round are saved.

#include "processor/TemolanAudioProcessor.h"
#include "ui/toolkit/SettingsFile.h"

#include <cstdio>

using namespace temolan;

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: SavingChild SETTINGS_FILE\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TemolanAudioProcessor processor (false);
    auto& presets = processor.getPresetManager();
    // Saved at every change, so that each round writes the file.
    SettingsFile settings (juce::File (juce::String::fromUTF8 (argv[1])), 0);
    auto* threshold = processor.getParameterTree().getParameter ("threshold");

    // A safety end after some minutes.
    for (int round = 0; round < 200000; ++round)
    {
        // Each round saves other values, so that a save cut short is not a copy of the file.
        threshold->setValueNotifyingHost ((float) (round % 50) / 50.0f);

        if (! presets.saveUserPreset ("Keep") || ! presets.saveUserPreset ("Other"))
            return 1;

        settings.setValue ("round", round);

        if (settings.needsToBeSaved())
            return 1;

        std::printf ("%d\n", round);
        std::fflush (stdout);
    }

    return 0;
}
