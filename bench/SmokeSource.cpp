// Writes the one-second 48 kHz stereo WAV that the render tool's smoke test renders.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

int main (int argc, char** argv)
{
    // Exactly one argument is accepted, a path resolved against the working directory. Exit 2
    // means wrong usage and 1 means a write failure.
    if (argc != 2)
        return 2;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
    if (writer == nullptr)
        return 1;
    stream.release();

    // One second at 48 kHz is 48000 frames, written as a single block.
    juce::AudioBuffer<float> buffer (2, 48000);
    juce::Random random (7);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / 48000.0;
        // Every third tenth of a second carries a 7 kHz tone, added on the left and subtracted on
        // the right. Faint noise goes on the left only.
        const float burst = (i / 4800) % 3 == 2 ? 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 7000.0 * t) : 0.0f;
        const float voice = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 160.0 * t);
        buffer.setSample (0, i, voice + burst + 0.01f * (random.nextFloat() - 0.5f));
        buffer.setSample (1, i, voice - burst);
    }
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()) ? 0 : 1;
}
