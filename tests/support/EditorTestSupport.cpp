/*
 * Builds an editor on a prepared processor and drives it by hand. ManualTickClock installs itself
 * as the global tick clock for its lifetime. EditorRig sets up the settings, then the processor,
 * then the editor, pushes audio through processBlock in 512-sample blocks, and calls the editor's
 * timer callback after moving that clock. ShownEditor puts the rig's editor on the desktop. The
 * image helpers map canvas units to image pixels by the ratio of the image width to canvasWidth.
 */
#include "support/EditorTestSupport.h"

#include "support/XErrors.h"
#include "ui/editor/TickClock.h"
#include "ui/toolkit/Translation.h"

#include <cmath>

namespace temolan::test
{
ManualTickClock::ManualTickClock()
{
    // The lambda reads nowMs through this, so the clock must outlive anything that reads the tick
    // clock; the destructor clears it again.
    setTickClock ([this] { return nowMs; });
}

ManualTickClock::~ManualTickClock()
{
    setTickClock ({});
}

EditorRig::EditorRig (EditorOptions options)
{
    // The settings are applied before the processor and editor exist, so the editor finds them as
    // it is built.
    settings->setUpdateAutoCheck (false);
    settings->setPresetPanelVisible (options.presetPanel);
    settings->setLanguage (options.language);

    processor = std::make_unique<TemolanAudioProcessor> (false);
    if (options.standalone)
        processor->createStandaloneSources();
    // The block size of 512 is the largest block that feed ever sends.
    processor->setPlayConfigDetails (2, 2, options.sampleRate, 512);
    processor->prepareToPlay (options.sampleRate, 512);

    editor = std::make_unique<TemolanAudioProcessorEditor> (*processor);
}

EditorRig::~EditorRig()
{
    // The editor goes before the processor it was built on.
    editor.reset();
    processor->releaseResources();
    processor.reset();
    // The language is process-wide; the next test starts in English.
    setCurrentLanguage ("en");
}

void EditorRig::feedVoice (double seconds)
{
    const double rate = processor->getSampleRate();
    // At 48000 Hz these are 14400 and 4800 samples, so the first third of every 300 ms carries
    // hiss.
    const int sibilantPeriod = (int) std::lround (0.3 * rate), sibilantLength = (int) std::lround (0.1 * rate);
    feed (seconds, [&]
    {
        double vowel = 0.0;
        // Six harmonics of 140 Hz at amplitudes 0.12/n make the vowel.
        for (int harmonic = 1; harmonic <= 6; ++harmonic)
            vowel += std::sin (phase * harmonic) * 0.12 / harmonic;
        phase += juce::MathConstants<double>::twoPi * 140.0 / rate;
        // samplesFed runs on across calls, so the burst pattern continues from one feed to the
        // next.
        const bool sibilant = (samplesFed % sibilantPeriod) < sibilantLength;
        const double hiss = sibilant ? (noise.nextFloat() * 2.0f - 1.0f) * 0.35 : 0.0;
        return (float) (sibilant ? vowel * 0.3 + hiss : vowel);
    });
}

void EditorRig::feed (double seconds, const std::function<float()>& nextSample)
{
    // For example, 0.25 s at 48000 Hz is 12000 samples: 23 full blocks and a last one of 224.
    const int total = (int) std::lround (seconds * processor->getSampleRate());
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int done = 0; done < total; done += 512)
    {
        const int n = std::min (512, total - done);
        // The last argument keeps the allocation while the buffer shrinks for the short final
        // block.
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const float sample = nextSample();
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
            ++samplesFed;
        }
        processor->processBlock (buffer, midi);
    }
}

void EditorRig::tick (int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The clock moves before each callback, so every tick sees time advanced by
        // timerIntervalMs.
        clock.advance (TemolanAudioProcessorEditor::timerIntervalMs);
        EditorTestAccess::tick (*editor);
    }
}

void EditorRig::setParameter (const juce::String& id, float realValue)
{
    auto* parameter = processor->getParameterTree().getParameter (id);
    // convertTo0to1 maps the real value into the parameter's normalised range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

juce::Image EditorRig::snapshot()
{
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}

juce::Image EditorRig::canvasSnapshot()
{
    // The editor keeps the canvas size after the snapshot.
    editor->setSize (canvasWidth, canvasHeight);
    return snapshot();
}

ShownEditor::ShownEditor()
{
    ignoreXErrors();
    rig.editor->setSize (canvasWidth, canvasHeight);
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
}

bool ShownEditor::key (const juce::KeyPress& key)
{
    return rig.editor->getPeer()->handleKeyPress (key);
}

juce::Colour probeCanvas (const juce::Image& image, float canvasX, float canvasY)
{
    // A 2880-pixel-wide image gives a scale of 2, so canvas point (10.5, 3) reads pixel (21, 6).
    const float scale = (float) image.getWidth() / (float) canvasWidth;
    return image.getPixelAt ((int) std::floor (canvasX * scale), (int) std::floor (canvasY * scale));
}

bool hasInkIn (const juce::Image& image, juce::Rectangle<int> canvasArea, juce::Colour reference, int tolerance)
{
    const float scale = (float) image.getWidth() / (float) canvasWidth;
    // The area is scaled, grown to whole pixels and clipped to the image, so the loops never read
    // outside it.
    const auto area = canvasArea.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer()
                          .getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Only red, green and blue are compared; alpha is ignored.
            if (std::abs (c.getRed() - reference.getRed()) > tolerance
                || std::abs (c.getGreen() - reference.getGreen()) > tolerance
                || std::abs (c.getBlue() - reference.getBlue()) > tolerance)
                return true;
        }
    return false;
}

juce::File saveTestPicture (const juce::Image& image, const juce::String& name)
{
    auto file = testOutputFolder().getChildFile (name + ".png");
    // The old picture is deleted first, so a failed open leaves no stale file; the file is
    // returned either way.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}
} // namespace temolan::test
