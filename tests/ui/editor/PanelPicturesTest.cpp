#include "PanelTestSupport.h"

#include "processor/TemolanAudioProcessor.h"
#include "support/Signals.h"
#include "ui/editor/DetectorPanel.h"
#include "ui/editor/LevelMeter.h"
#include "ui/editor/ReductionPanel.h"
#include "ui/editor/RibbonPanel.h"

#include <cmath>

namespace
{
using namespace temolan;
using namespace temolan::test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr int samplesPerTick = 1584;    // 33 ms at 48 kHz

struct Burst
{
    double start;      // seconds
    double length;
    float amplitude;
};

// Sibilants of different strengths: strong ones are cut, the faint one is left alone.
const Burst bursts[] = { { 0.6, 0.12, 0.35f }, { 1.7, 0.15, 0.5f }, { 2.9, 0.1, 0.06f }, { 4.1, 0.14, 0.4f },
                         { 5.3, 0.12, 0.3f }, { 6.5, 0.16, 0.45f }, { 7.62, 0.12, 0.4f } };

/** A voiced tone in syllables with bursts of high-passed noise for the sibilants. */
std::vector<float> makeVoice (int numSamples)
{
    std::vector<float> voice ((size_t) numSamples, 0.0f);
    const double harmonics[] = { 1.0, 0.5, 0.3, 0.15 };
    for (int k = 0; k < 4; ++k)
    {
        const auto tone = makeSine (170.0 * (k + 1), sampleRate, numSamples, (float) (0.18 * harmonics[k]));
        for (size_t i = 0; i < voice.size(); ++i)
            voice[i] += tone[i];
    }

    // Syllables: a slow swell and fall of the voiced part.
    for (size_t i = 0; i < voice.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        voice[i] *= (float) (0.55 + 0.45 * std::sin (juce::MathConstants<double>::twoPi * 0.9 * t));
    }

    const auto noise = makeNoise (numSamples, 1.0f, 77);
    for (const auto& b : bursts)
    {
        const int first = (int) (b.start * sampleRate), length = (int) (b.length * sampleRate);
        for (int i = 1; i < length && first + i < numSamples; ++i)
        {
            // A first difference turns white noise into a hiss above a few kHz.
            const float hiss = 0.5f * (noise[(size_t) (first + i)] - noise[(size_t) (first + i - 1)]);
            const float envelope = (float) std::sin (juce::MathConstants<double>::pi * i / length);
            voice[(size_t) (first + i)] += b.amplitude * envelope * hiss;
        }
    }
    return voice;
}

class PanelPictures : public ::testing::Test
{
protected:
    PanelPictures()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        detector.setBounds (0, 0, 1096, 84);
        ribbon.setBounds (0, 0, 1118, 170);
        reduction.setBounds (0, 0, 250, 454);
        inputMeter.setBounds (0, 0, 46, 118);
        outputMeter.setBounds (0, 0, 70, 118);
    }

    /** Plays the voice through the processor up to `untilSeconds`, ticking the panels as
        the editor's timer would every 33 ms of audio. */
    void playUntil (double untilSeconds)
    {
        const int until = juce::jmin ((int) (untilSeconds * sampleRate), (int) voice.size());
        juce::MidiBuffer midi;
        while (position + blockSize <= until)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, voice.data() + position, blockSize);
            processor.processBlock (block, midi);
            position += blockSize;

            if (position - lastTick >= samplesPerTick)
            {
                lastTick = position;
                feed.history->pull (processor.getBandMeter().frames);
                counter.advance (33.0);
                for (Animated* a : std::initializer_list<Animated*> { &detector, &ribbon, &reduction, &inputMeter, &outputMeter })
                    a->tick();
            }
        }
    }

    LookScope look;
    TemolanAudioProcessor processor { false };
    HistoryFeed feed;
    ManualTickClock counter;
    DetectorPanel detector { processor, *feed.history };
    RibbonPanel ribbon { *feed.history };
    ReductionPanel reduction { processor, *feed.history };
    LevelMeter inputMeter { &processor.getLevels(), 0 };
    LevelMeter outputMeter { &processor.getLevels(), 1 };
    std::vector<float> voice = makeVoice ((int) (8.2 * sampleRate));
    int position = 0, lastTick = 0;
};

TEST_F (PanelPictures, VoiceWithSibilants)
{
    // Inside the last sibilant: the reduction and the meters are moving.
    playUntil (7.7);
    const auto reductionImage = render (reduction, 250, 454);
    const auto inputImage = render (inputMeter, 46, 118);
    const auto outputImage = render (outputMeter, 70, 118);
    saveTestPicture (reductionImage, "panel-reduction");
    saveTestPicture (inputImage, "panel-meter-in");
    saveTestPicture (outputImage, "panel-meter-out");
    const float inputLevel = inputMeter.getBallistics().level[0], outputLevel = outputMeter.getBallistics().level[0];
    const auto cutAtPicture = reduction.getBallistics().meterDb;

    playUntil (8.2);
    const auto detectorImage = render (detector, 1096, 84);
    const auto ribbonImage = render (ribbon, 1118, 170);
    saveTestPicture (detectorImage, "panel-detector");
    saveTestPicture (ribbonImage, "panel-ribbon");

    EXPECT_GE (processor.getBandMeter().eventCount.load(), 4);

    // Detector: the dashed threshold line lies on the row of the threshold (-12 dB).
    const int thresholdRow = juce::roundToInt (DetectorPanel::levelToY (-12.0f, 84.0f));
    EXPECT_LE (nearestColourDistance (detectorImage, { 30, thresholdRow, 50, 1 }, Palette::amber), 12);
    EXPECT_GT (nearestColourDistance (detectorImage, { 30, thresholdRow - 4, 50, 1 }, Palette::amber), 60);
    // Peaks above the line are filled amber.
    EXPECT_LE (nearestColourDistance (detectorImage, { 30, 8, 1066, thresholdRow - 10 }, Palette::amberLight), 40);

    // Ribbon: the sibilants carry amber tags with their cut; one faint one is left alone.
    int deepTags = 0, leftAlone = 0;
    for (const auto& e : ribbon.getEvents())
        (SibilantEvents::isDeepCut (e.deepestDb) ? deepTags : leftAlone) += 1;
    EXPECT_GE (deepTags, 3);
    ASSERT_FALSE (ribbon.getTagPositions().empty());
    const int tagX = juce::roundToInt (ribbon.getTagPositions().back());
    EXPECT_LE (nearestColourDistance (ribbonImage, { tagX, 7, 60, 19 }, Palette::amberLight), 30);

    // Reduction: the meter bar starts at its top (y 162) in the light amber of its gradient.
    ASSERT_LT (cutAtPicture, -0.5f);
    EXPECT_LE (channelDistance (reductionImage.getPixelAt (58, 163), Palette::amberLight), 40);
    // The range marker (6 dB) sits half-way down the scale.
    const int rangeRow = juce::roundToInt (161.0f + 0.5f * (454.0f - 204.0f));
    EXPECT_LE (nearestColourDistance (reductionImage, { 72, rangeRow - 2, 7, 4 }, Palette::accent), 20);

    // Meters: each bar's top at the level it shows, in the light colour of its meter.
    for (auto* m : { &inputMeter, &outputMeter })
    {
        const auto& image = m == &inputMeter ? inputImage : outputImage;
        const auto light = m == &inputMeter ? Palette::focusRing : Palette::amberLight;
        const int barX = (m == &inputMeter ? 2 : 26) + 3 + 6;
        const float level = m == &inputMeter ? inputLevel : outputLevel;
        ASSERT_GT (LevelMeter::toDb (level), -40.0f);
        const int top = (int) std::ceil (LevelMeter::levelToY (LevelMeter::toDb (level), 118.0f));
        EXPECT_LE (channelDistance (image.getPixelAt (barX, top + 1), light), 60) << (m == &inputMeter ? "IN" : "OUT");
        EXPECT_GT (channelDistance (image.getPixelAt (barX, top - 3), light), 60) << (m == &inputMeter ? "IN" : "OUT");
    }
}
} // namespace
