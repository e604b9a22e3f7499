#pragma once

#include "processor/MeterFrame.h"
#include "ui/editor/LevelHistory.h"
#include "support/EditorTestSupport.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/WidgetTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace temolan::test
{
/** The true minus sign of the interface's numbers. */
inline const juce::String trueMinus = juce::String::charToString ((juce::juce_wchar) 0x2212);

/** Frames reach the history the way the editor's timer moves them: through the band
    meter's FIFO and LevelHistory::pull. */
class HistoryFeed
{
public:
    void add (const std::vector<MeterFrame>& frames)
    {
        for (size_t start = 0; start < frames.size(); start += 4000)
        {
            const auto n = std::min<size_t> (4000, frames.size() - start);
            fifo->push (frames.data() + start, (int) n);
            history->pull (*fifo);
        }
    }

    void add (const MeterFrame& frame, int times)
    {
        add (std::vector<MeterFrame> ((size_t) times, frame));
    }

    std::unique_ptr<LevelHistory> history = std::make_unique<LevelHistory>();
    std::unique_ptr<LevelHistory::FrameFifo> fifo = std::make_unique<LevelHistory::FrameFifo>();
};

inline MeterFrame voiceFrame (float inputDb, float detectorDb = -30.0f)
{
    MeterFrame frame;
    frame.inputDb = inputDb;
    frame.bandDb = inputDb - 12.0f;
    frame.outputBandDb = inputDb - 12.0f;
    frame.detectorDb = detectorDb;
    return frame;
}

inline MeterFrame sibilantFrame (float inputDb, float gainReductionDb)
{
    MeterFrame frame = voiceFrame (inputDb, inputDb);
    frame.bandDb = inputDb;
    frame.outputBandDb = inputDb + gainReductionDb;
    frame.bandReductionDb = gainReductionDb;
    frame.gainReductionDb = gainReductionDb;
    frame.active = true;
    return frame;
}

inline MeterFrame silentFrame()
{
    return {};
}

/** Records what a component asks to repaint: JUCE hands every repaint request of a
    visible component to its cached image first. Owned by the component; while it is
    attached the component paints nothing, so render pictures without it. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++whole; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
    void releaseResources() override {}

    int count() const noexcept { return whole + (int) areas.size(); }
    void clear() { whole = 0; areas.clear(); }

    int whole = 0;
    std::vector<juce::Rectangle<int>> areas;
};

inline RepaintRecorder& watchRepaints (juce::Component& component)
{
    auto* recorder = new RepaintRecorder();
    component.setVisible (true);
    component.setCachedComponentImage (recorder);
    recorder->clear();
    return *recorder;
}

/** Renders a component of the given size over the window background. */
inline juce::Image render (juce::Component& component, int width, int height)
{
    component.setBounds (0, 0, width, height);
    if (width <= 0 || height <= 0)
    {
        // JUCE cannot make an image without pixels; paint into a 1 x 1 one instead.
        juce::Image image (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        return image;
    }
    return snapshotOn (component, Palette::background);
}

/** Paints the component at (50, 50) with the given size on a larger surface and checks
    that nothing it drew lies outside its bounds. */
inline ::testing::AssertionResult drawsOnlyInside (juce::Component& component, int width, int height)
{
    Backing surface (Palette::background);
    surface.setBounds (0, 0, width + 100, height + 100);
    surface.addAndMakeVisible (component);
    component.setBounds (50, 50, width, height);
    const auto image = surface.createComponentSnapshot (surface.getLocalBounds(), true, 1.0f);
    surface.removeChildComponent (&component);

    const auto ink = inkBounds (image, Palette::background, 0);
    if (ink.isEmpty() || juce::Rectangle<int> (50, 50, width, height).contains (ink))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << width << " x " << height << " drew at " << ink.toString();
}

inline juce::MouseEvent clickOn (juce::Component& target)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (5.0f, 5.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, position, now, 1, false);
}
} // namespace temolan::test
