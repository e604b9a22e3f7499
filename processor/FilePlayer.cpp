/*
 * Implements FilePlayer: loadFile wraps a file reader in a ReadAheadSource serviced by
 * readerThread and hands it to the transport. The message thread starts, stops and moves the
 * transport, and renderNextBlock pulls resampled blocks from it on the audio thread. A replaced
 * source is retired into retiredSources and deleted at a later load, once hasLetGo says the reader
 * thread has finished with it. Until prepareToPlay has accepted a rate, renderNextBlock outputs
 * silence.
 */
#include "processor/FilePlayer.h"

#include "processor/AudioFileFormats.h"

#include <algorithm>
#include <cmath>

namespace temolan
{
// The read-ahead size is at least one sample. The thread starts here so that every later source
// can be serviced by it.
FilePlayer::FilePlayer (int readAheadSamplesToKeep)
    : readAhead (juce::jmax (1, readAheadSamplesToKeep))
{
    temolan::registerAudioFileFormats (formatManager);
    readerThread.startThread (juce::Thread::Priority::normal);
}

FilePlayer::~FilePlayer()
{
    // Detaching first stops the transport from pulling from readerSource while it is torn down.
    transport.setSource (nullptr);
    // The sources go once the thread that reads them has stopped.
    readerThread.stopThread (2000);
    readerSource.reset();
    retiredSources.clear();
}

void FilePlayer::deleteReleasedSources()
{
    // Keeps only the retired sources the reader thread may still be using. This runs on the
    // message thread at each load.
    retiredSources.erase (std::remove_if (retiredSources.begin(), retiredSources.end(),
                                          [] (const auto& source) { return source->hasLetGo(); }),
                          retiredSources.end());
}

bool FilePlayer::loadFile (const juce::File& file, juce::String* error)
{
    const auto setError = [error] (const juce::String& message)
    {
        if (error != nullptr)
            *error = message;
        return false;
    };

    // A default File or a missing file fails before anything changes.
    if (file == juce::File() || ! file.existsAsFile())
        return setError ("File not found: " + file.getFullPathName());

    auto reader = temolan::createAudioFileReader (formatManager, file);

    if (reader == nullptr)
        return setError ("\"" + file.getFileName() + "\" is not a supported audio file.\nSupported: "
                         + formatManager.getWildcardForAllFormats().replace (";", "  "));

    const int channels = (int) reader->numChannels;
    const double rate = reader->sampleRate;

    const bool hasSamples = reader->lengthInSamples > 0;
    // At most two channels are asked of the source. fileChannels below keeps the file's real
    // count, which renderNextBlock needs for mono files.
    auto newSource = std::make_unique<ReadAheadSource> (std::move (reader), juce::jmin (channels, 2),
                                                        readAhead, readerThread);
    // An empty file that loops would never end and never sound.
    newSource->setLooping (looping.load() && hasSamples);

    // The transport stops before its source changes. The file's own rate passed here lets it
    // resample to the prepared device rate.
    transport.stop();
    transport.setSource (newSource.get(), 0, nullptr, rate, juce::jmin (channels, 2));

    // The audio thread no longer reaches the old source; the reader thread drops it after the
    // slice it may be in, which can be a long decode of a damaged file.
    deleteReleasedSources();
    if (readerSource != nullptr)
    {
        readerSource->retire();
        retiredSources.push_back (std::move (readerSource));
    }

    // The new file becomes current only after every step has succeeded.
    readerSource = std::move (newSource);
    currentFile = file;
    fileChannels.store (channels);
    return true;
}

void FilePlayer::play()
{
    if (! hasFile())
        return;

    // Without looping, a position within 0.01 s of the end rewinds to the start. For example, at
    // 2.995 s of a 3.0 s file, play starts again from 0.
    if (! looping.load() && getPositionInSeconds() >= getLengthInSeconds() - 0.01)
        transport.setPosition (0.0);

    transport.start();
}

void FilePlayer::pause()
{
    transport.stop();
}

void FilePlayer::stop()
{
    transport.stop();
    transport.setPosition (0.0);
}

void FilePlayer::setPosition (double seconds)
{
    const double length = juce::jmax (0.0, getLengthInSeconds());
    // NaN or an infinite value goes to 0. Any other value is clamped to the range from 0 to the
    // length.
    transport.setPosition (std::isfinite (seconds) ? juce::jlimit (0.0, length, seconds) : 0.0);
}

void FilePlayer::setLooping (bool shouldLoop)
{
    looping.store (shouldLoop);

    // As in loadFile, a source with no samples never loops.
    if (readerSource != nullptr)
        readerSource->setLooping (shouldLoop && readerSource->getTotalLength() > 0);
}

double FilePlayer::getLengthInSeconds() const
{
    return transport.getLengthInSeconds();
}

double FilePlayer::getPositionInSeconds() const
{
    return transport.getCurrentPosition();
}

bool FilePlayer::isPlaying() const
{
    return transport.isPlaying();
}

void FilePlayer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // Without a usable device rate the resampling ratio would be infinite: stay silent.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
    {
        releaseResources();
        return;
    }

    transport.prepareToPlay (juce::jmax (1, samplesPerBlockExpected), sampleRate);
    prepared = true;
}

void FilePlayer::releaseResources()
{
    prepared = false;
    transport.releaseResources();
}

void FilePlayer::renderNextBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    // The counts are clamped to the buffer. For example, asking for four channels of a two-channel
    // buffer renders two.
    numChannels = juce::jlimit (0, buffer.getNumChannels(), numChannels);
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);

    if (numChannels == 0 || numSamples == 0)
        return;

    // The channels are cleared first, so an unprepared player or a short source leaves silence
    // rather than the live input.
    for (int c = 0; c < numChannels; ++c)
        buffer.clear (c, 0, numSamples);

    if (prepared)
    {
        // Refers to the block's own channel memory; no allocation for one or two channels.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), numChannels, numSamples);
        transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&view, 0, numSamples));
    }

    // A mono file fills only channel 0, so it is copied to channel 1. fileChannels is atomic
    // because loadFile writes it while this thread reads it.
    if (numChannels > 1 && fileChannels.load() == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}
} // namespace temolan
