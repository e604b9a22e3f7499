// temolan-render IN OUT [--preset NAME] [--set id=value ...]
//
// Runs the processor over a whole file offline, the way the export does (latency-aligned, 24-bit
// stereo WAV), and prints the CPU time it took per second of audio. For listening tests and
// whole-file timing; not part of the product.

#include "processor/AudioFileFormats.h"
#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <ctime>
#include <iostream>

using namespace temolan;

namespace
{
// Exit code 2 marks bad arguments, and main also uses this for unknown options or an option
// without a value.
int usage()
{
    std::cerr << "usage: temolan-render IN OUT [--preset NAME] [--set id=value ...]\n"
                 "  --preset NAME   a preset of the list by name (case is ignored)\n"
                 "  --set id=value  a parameter by id in its own units, e.g. threshold=-20, mode=1\n";
    return 2;
}

// Counts CPU time across all of the process's threads, so reading and writing count too, and
// waiting does not.
double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// Loads the first preset whose name matches, ignoring case. An unknown name prints the whole list
// and returns false.
bool applyPreset (TemolanAudioProcessor& processor, const juce::String& name)
{
    auto& presets = processor.getPresetManager();
    for (int i = 0; i < presets.getNumPresets(); ++i)
        if (presets.getPresetName (i).equalsIgnoreCase (name))
            return presets.loadPreset (i);

    std::cerr << "unknown preset \"" << name << "\"; the list holds:\n";
    for (int i = 0; i < presets.getNumPresets(); ++i)
        std::cerr << "  " << presets.getPresetName (i) << "\n";
    return false;
}

// Splits at the first '=', so "threshold=-20" gives the id "threshold" and the text "-20". Without
// an '=', the text is empty and the assignment is rejected.
bool applySetting (TemolanAudioProcessor& processor, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameterTree().getParameter (id));

    if (parameter == nullptr || ! assignment.contains ("=") || text.isEmpty())
    {
        std::cerr << "cannot set \"" << assignment << "\"; parameter ids:";
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                std::cerr << " " << ranged->getParameterID();
        std::cerr << "\n";
        return false;
    }

    const float value = text.getFloatValue();
    if (! std::isfinite (value))
    {
        std::cerr << "not a number: " << assignment << "\n";
        return false;
    }

    // The value is in the parameter's own units. It is snapped to its range's legal value before
    // being converted to the 0 to 1 value the host sees.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (value)));
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc < 3)
        return usage();

    ExportJob job;
    job.source = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    job.target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));

    TemolanAudioProcessor processor (false);

    // Options come in pairs and are applied in order, so a --set given after --preset overrides
    // that preset's value.
    for (int i = 3; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        if (i + 1 >= argc)
            return usage();
        const juce::String argument = juce::String::fromUTF8 (argv[++i]);

        if (option == "--preset")
        {
            if (! applyPreset (processor, argument))
                return 2;
        }
        else if (option == "--set")
        {
            if (! applySetting (processor, argument))
                return 2;
        }
        else
        {
            return usage();
        }
    }

    juce::AudioFormatManager formats;
    temolan::registerAudioFileFormats (formats);

    // The file is opened here only to report its length. If it cannot be read or has no rate,
    // seconds stays 0 and the ratios print as 0.
    double seconds = 0.0;
    if (auto reader = temolan::createAudioFileReader (formats, job.source); reader != nullptr && reader->sampleRate > 0.0)
        seconds = (double) reader->lengthInSamples / reader->sampleRate;

    // An empty state renders with the settings made above.
    juce::String message;
    // Only the render sits between the two readings, so argument handling and setup are not
    // counted.
    const double cpuBefore = processCpuSeconds();
    const bool ok = OfflineRenderer::render (job, processor, formats, nullptr, {}, message);
    const double cpu = processCpuSeconds() - cpuBefore;

    if (! ok)
    {
        std::cerr << message << "\n";
        return 1;
    }

    // For example, 60 s rendered in 1500 ms of CPU prints 25 ms per second of audio and 40x real
    // time.
    std::cout << message << "\n"
              << juce::String (seconds, 3) << " s of audio in " << juce::String (cpu * 1000.0, 1) << " ms of CPU: "
              << juce::String (seconds > 0.0 ? cpu * 1000.0 / seconds : 0.0, 3) << " ms per second of audio ("
              << juce::String (juce::roundToInt (cpu > 0.0 ? seconds / cpu : 0.0)) << "x real time), reading and writing included\n";
    return 0;
}
