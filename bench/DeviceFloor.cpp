// temolan-device-floor MODE [FILE]
//
// The standalone program's audio path without its window, to split the program's CPU time
// into what the device and the engine cost and what the window adds. Opens the device the way
// the standalone shell does (JUCE's device manager, the same set-up), then runs the message
// loop until killed. bench/device_floor.sh measures it from outside. Not part of the product.
//
//   device   the device runs with no callback: JUCE's audio thread only fills silence
//   engine   the processor runs on the live input, as the standalone program at rest
//   file     the processor plays FILE in a loop, as the standalone program playing

#include "processor/TemolanAudioProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <iostream>

using namespace temolan;

namespace
{
int usage()
{
    std::cerr << "usage: temolan-device-floor device|engine|file [FILE]\n"
                 "  the device set-up is the standalone shell's: ALSA, input and output\n"
                 "  TEMOLAN_FLOOR_DEVICE (default \"PulseAudio Sound Server\"), 48 kHz, 1024 samples\n";
    return 2;
}

std::unique_ptr<juce::XmlElement> deviceSetup()
{
    const auto name = juce::SystemStats::getEnvironmentVariable ("TEMOLAN_FLOOR_DEVICE", "PulseAudio Sound Server");
    auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", "ALSA");
    setup->setAttribute ("audioOutputDeviceName", name);
    setup->setAttribute ("audioInputDeviceName", name);
    setup->setAttribute ("audioDeviceRate", 48000.0);
    setup->setAttribute ("audioDeviceBufferSize", 1024);
    return setup;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();

    const juce::String mode (argv[1]);
    if (mode != "device" && mode != "engine" && mode != "file")
        return usage();
    if (mode == "file" && argc < 3)
        return usage();

    juce::ScopedJuceInitialiser_GUI gui;
    TemolanAudioProcessor processor (true);
    // Outside the standalone shell the processor makes no file player of its own.
    processor.createStandaloneSources();
    juce::AudioProcessorPlayer player;
    juce::AudioDeviceManager devices;

    // The shell opens as many channels as the processor's buses have.
    const auto error = devices.initialise (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels(),
                                           deviceSetup().get(), false);
    if (error.isNotEmpty() || devices.getCurrentAudioDevice() == nullptr)
    {
        std::cerr << "cannot open the device: " << error << "\n";
        return 1;
    }

    if (mode != "device")
    {
        player.setProcessor (&processor);
        devices.addAudioCallback (&player);
    }

    if (mode == "file")
    {
        juce::String message;
        auto* filePlayer = processor.getFilePlayer();
        if (filePlayer == nullptr || ! filePlayer->loadFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]), &message))
        {
            std::cerr << "cannot open the file: " << message << "\n";
            return 1;
        }
        processor.setInputSource (TemolanAudioProcessor::audioFile);
        filePlayer->setLooping (true);
        filePlayer->play();
    }

    auto* device = devices.getCurrentAudioDevice();
    std::cout << "running: " << mode << " on " << device->getName() << ", " << device->getCurrentSampleRate()
              << " Hz, " << device->getCurrentBufferSizeSamples() << " samples" << std::endl;

    juce::MessageManager::getInstance()->runDispatchLoop();

    devices.removeAudioCallback (&player);
    player.setProcessor (nullptr);
    return 0;
}
