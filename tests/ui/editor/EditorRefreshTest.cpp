#include "ModuleCardTestAccess.h"
#include "UpdateOverlayTestAccess.h"
#include "support/EditorTestSupport.h"
#include "support/MessagePump.h"
#include "support/ForeignWindow.h"
#include "support/RepaintSpy.h"
#include "support/XPaints.h"
#include "support/XErrors.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"
#include "update/UpdateSettings.h"

#include <gtest/gtest.h>

namespace temolan
{
namespace
{
struct TickCounter : Animated
{
    void tick() override { ++ticks; }
    int ticks = 0;
};

const SectionHost::Section& sibilanceSection (TemolanAudioProcessorEditor& editor)
{
    return EditorTestAccess::canvas (editor).sections.at (TemolanAudioProcessorEditor::sibilanceSection);
}
} // namespace

TEST (EditorRefresh, StatusLinePriority)
{
    setCurrentLanguage ("en");
    struct Case { bool engine; bool bypass; double listen; const char* text; juce::Colour colour; };
    const Case cases[] = {
        { false, true, 1.0, "RATE NOT SUPPORTED - THE SOUND PASSES UNCHANGED", Palette::red },
        { false, false, 0.0, "RATE NOT SUPPORTED - THE SOUND PASSES UNCHANGED", Palette::red },
        { true, true, 1.0, "BYPASS IS ON - NOTHING IS PROCESSED", Palette::red },
        { true, false, 1.0, "LISTENING TO THE BAND", Palette::amberLight },
        { true, false, 2.0, "LISTENING TO WHAT GOES", Palette::amberLight },
        { true, false, 0.0, "", Palette::amberLight },
        // Outside 0..2 after rounding: clamped.
        { true, false, -3.0, "", Palette::amberLight },
        { true, false, 7.0, "LISTENING TO WHAT GOES", Palette::amberLight },
        { true, false, 1.4, "LISTENING TO THE BAND", Palette::amberLight },
        { true, false, 1.6, "LISTENING TO WHAT GOES", Palette::amberLight },
    };
    for (const auto& c : cases)
    {
        const auto status = TemolanAudioProcessorEditor::statusFor (c.engine, c.bypass, c.listen);
        EXPECT_EQ (status.text, c.text) << c.engine << c.bypass << c.listen;
        EXPECT_EQ (status.colour, c.colour) << c.engine << c.bypass << c.listen;
    }
}

TEST (EditorRefresh, StatusReachesTheSibilanceCaption)
{
    {
        test::EditorRig rig;
        auto& editor = *rig.editor;
        rig.tick();
        EXPECT_TRUE (sibilanceSection (editor).status.isEmpty());

        rig.setParameter ("listen", 2.0f);
        rig.tick();
        EXPECT_EQ (sibilanceSection (editor).status, "LISTENING TO WHAT GOES");
        rig.setParameter ("bypass", 1.0f);
        rig.tick();
        EXPECT_EQ (sibilanceSection (editor).status, "BYPASS IS ON - NOTHING IS PROCESSED");
        EXPECT_EQ (sibilanceSection (editor).statusColour, Palette::red);
        // Only the Sibilance section carries a status.
        for (size_t i = 1; i < EditorTestAccess::canvas (editor).sections.size(); ++i)
            EXPECT_TRUE (EditorTestAccess::canvas (editor).sections[i].status.isEmpty());
    }
    {
        // A rate the engine refuses.
        test::EditorRig rig ({ false, true, "en", 22050.0 });
        rig.tick();
        EXPECT_EQ (sibilanceSection (*rig.editor).status, "RATE NOT SUPPORTED - THE SOUND PASSES UNCHANGED");
    }
    {
        test::EditorRig rig ({ false, true, "ru" });
        rig.setParameter ("listen", 1.0f);
        rig.tick();
        EXPECT_EQ (sibilanceSection (*rig.editor).status, tr ("LISTENING TO THE BAND"));
        EXPECT_NE (sibilanceSection (*rig.editor).status, "LISTENING TO THE BAND") << "translated";
    }
}

TEST (EditorRefresh, CardSummariesShowRangeAndRatio)
{
    test::EditorRig rig;
    rig.setParameter ("range", 12.0f);
    rig.setParameter ("ratio", 4.0f);
    rig.tick();
    EXPECT_EQ (ModuleCardTestAccess (EditorTestAccess::card (*rig.editor, 0)).summary, "12.0 dB");
    EXPECT_EQ (ModuleCardTestAccess (EditorTestAccess::card (*rig.editor, 1)).summary, "4.0 : 1");

    // A new language rebuilds the cards with empty summaries while the values stay.
    setCurrentLanguage ("ru");
    rig.tick();
    setCurrentLanguage ("en");
    EXPECT_EQ (ModuleCardTestAccess (EditorTestAccess::card (*rig.editor, 0)).summary, "12.0 dB");
    EXPECT_EQ (ModuleCardTestAccess (EditorTestAccess::card (*rig.editor, 1)).summary, "4.0 : 1");

    rig.setParameter ("ratio", 2.5f);
    rig.tick();
    EXPECT_EQ (ModuleCardTestAccess (EditorTestAccess::card (*rig.editor, 1)).summary, "2.5 : 1");
}

TEST (EditorRefresh, PullsTheFifosIntoTheAnalysisObjects)
{
    test::EditorRig rig;
    rig.feedVoice (1.0);
    ASSERT_GT (rig.processor->getInputFifo().getNumReady(), 0);
    rig.tick();

    EXPECT_EQ (rig.processor->getInputFifo().getNumReady(), 0);
    EXPECT_EQ (rig.processor->getOutputFifo().getNumReady(), 0);
    EXPECT_EQ (rig.processor->getBandMeter().frames.getNumReady(), 0);
    auto& analyser = EditorTestAccess::analyser (*rig.editor);
    EXPECT_GT (analyser.frameCount, 0);
    EXPECT_GT (analyser.spectraDb[0][20], -100.0f) << "the voice is in the input spectrum";
    EXPECT_GT (EditorTestAccess::levelHistory (*rig.editor).totalFrames, 100);
    EXPECT_EQ (EditorTestAccess::levelHistory (*rig.editor).quietFrames, 0);

    float newest[64] {};
    EditorTestAccess::scopeHistory (*rig.editor).readLatest (newest, 64);
    EXPECT_TRUE (std::any_of (std::begin (newest), std::end (newest), [] (float x) { return x != 0.0f; }));
}

TEST (EditorRefresh, RebuildsOnceWhenPaletteAndLanguageBothChanged)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    EditorTestAccess::rack (editor).cards[1]->setCollapsed (true);
    EditorTestAccess::rack (editor).onLayoutChanged();
    editor.togglePresetPanel();
    EditorTestAccess::tooltips (editor).setShown (false);

    const auto mark = [&editor] { EditorTestAccess::headerBar (editor).getProperties().set ("seen", true); };
    const auto rebuilt = [&editor] { return ! EditorTestAccess::headerBar (editor).getProperties().contains ("seen"); };

    mark();
    rig.tick();
    EXPECT_FALSE (rebuilt()) << "a new editor does not rebuild on its first tick";

    applySkin (0);
    setCurrentLanguage ("ru");
    rig.tick();
    EXPECT_TRUE (rebuilt());
    mark();
    rig.tick();
    EXPECT_FALSE (rebuilt()) << "both counters moved, one rebuild";

    // What survives a rebuild.
    EXPECT_EQ (EditorTestAccess::rack (editor).getLayoutString(), "deess:1,advanced:0");
    EXPECT_FALSE (editor.isPresetPanelVisible());
    EXPECT_FALSE (EditorTestAccess::tooltips (editor).isShown());
    EXPECT_NE (editor.findControl ("threshold"), nullptr);
    EXPECT_EQ (EditorTestAccess::displays (editor).size(), 6u);
    EXPECT_EQ (EditorTestAccess::bars (editor).size(), 3u);
    EXPECT_EQ (EditorTestAccess::canvas (editor).sections[0].width, 1126);

    setCurrentLanguage ("en");
}

TEST (EditorRefresh, BackgroundIsRenderedOnceAfterTheSizeSettles)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    auto& canvas = EditorTestAccess::canvas (editor);
    rig.tick (12);
    const auto first = canvas.background.image;
    ASSERT_TRUE (first.isValid());
    EXPECT_FLOAT_EQ (canvas.background.scale, 0.9f) << "no new render without a real change";

    // A second of continuous resizing: nothing rendered while it lasts.
    for (int i = 0; i < 30; ++i)
    {
        editor.setSize (1296 + 16 * (i % 9), 810 + 10 * (i % 9));
        rig.tick();
        ASSERT_TRUE (canvas.background.image == first) << "tick " << i;
    }
    editor.setSize (1440, 900);
    rig.tick (9);
    EXPECT_TRUE (canvas.background.image == first);
    rig.tick();
    EXPECT_FALSE (canvas.background.image == first) << "rendered 10 ticks after the last change";
    EXPECT_FLOAT_EQ (canvas.background.scale, 1.0f);

    // Within 0.01 of the rendered scale: kept.
    const auto second = canvas.background.image;
    editor.setSize (1448, 905);
    rig.tick (20);
    EXPECT_TRUE (canvas.background.image == second);
}

TEST (EditorRefresh, TheSizeAWindowOpensAtIsRenderedBeforeItsFirstPaint)
{
    // A host restores its size right after making the editor: the background follows as
    // soon as the message loop runs, once for all the sizes given in one go, not 10 ticks
    // later. After the first tick a resize waits for the ticks again.
    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); };
    forgetCanvasBackgrounds();
    test::EditorRig rig;
    auto& editor = *rig.editor;
    auto& canvas = EditorTestAccess::canvas (editor);
    const auto opening = canvas.background.image;

    editor.setSize (1440, 900);
    editor.setSize (2160, 1350);
    EXPECT_FLOAT_EQ (canvas.background.scale, 0.9f) << "nothing rendered inside setSize";
    pump();
    EXPECT_FLOAT_EQ (canvas.background.scale, 1.5f);
    EXPECT_TRUE (canvas.staticLayersInBackground);
    EXPECT_EQ (canvas.withStaticLayers().getWidth(), 2160);
    // Only the last size was rendered: the two kept backgrounds are the opening one and it.
    EXPECT_EQ (renderCanvasBackground (0.9f, canvas.backgroundCards, canvas.wells).image.getPixelData(),
               opening.getPixelData());

    rig.tick();
    editor.setSize (1440, 900);
    pump();
    EXPECT_FLOAT_EQ (canvas.background.scale, 1.5f) << "a resize after the first tick waits";
    rig.tick (10);
    EXPECT_FLOAT_EQ (canvas.background.scale, 1.0f);
    forgetCanvasBackgrounds();
}

TEST (EditorRefresh, ASizeNearTheRenderedScaleGetsLayersAtItsOwnScale)
{
    // A window within a hundredth of the rendered scale keeps its background, but the one
    // it paints (with the panels' static layers) follows the window's scale, so repaints
    // copy pixels rather than resample them.
    test::EditorRig rig;
    auto& editor = *rig.editor;
    auto& canvas = EditorTestAccess::canvas (editor);
    rig.tick (12);
    const auto rendered = canvas.background.image;
    ASSERT_FLOAT_EQ (canvas.staticLayersScale(), 0.9f);

    editor.setSize (1288, 805);
    EXPECT_FALSE (canvas.staticLayersInBackground) << "the panels draw their own until it follows";
    rig.tick (12);
    EXPECT_TRUE (canvas.background.image == rendered);
    EXPECT_FLOAT_EQ (canvas.staticLayersScale(), editor.backgroundRenderScale());
    EXPECT_TRUE (canvas.staticLayersInBackground);
    EXPECT_EQ (canvas.withStaticLayers().getWidth(), 1288);

    const auto image = rig.snapshot();
    const auto live = [&]
    {
        canvas.showStaticLayers (false);
        return rig.snapshot();
    }();
    double difference = 0.0;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            difference += std::abs ((int) image.getPixelAt (x, y).getGreen() - (int) live.getPixelAt (x, y).getGreen());
    EXPECT_LT (difference / ((image.getWidth() / 3) * (image.getHeight() / 3)), 1.0);
}

TEST (EditorRefresh, PanelsTickOnlyPastTheVisibilityGate)
{
    {
        // Without a window peer the gate is open, shown or not.
        juce::Component offscreen;
        WindowStateWatch watch (offscreen);
        EXPECT_TRUE (watch.panelsMayTick());
        offscreen.setVisible (true);
        EXPECT_TRUE (watch.panelsMayTick());
    }

    test::EditorRig rig;
    auto& editor = *rig.editor;
    TickCounter display, bar;
    EditorTestAccess::displays (editor).push_back (&display);
    EditorTestAccess::bars (editor).push_back (&bar);

    rig.tick();
    EXPECT_EQ (display.ticks, 1) << "offscreen, without a window, the panels tick";
    EXPECT_EQ (bar.ticks, 1);

    test::ignoreXErrors();
    editor.addToDesktop (0);
    editor.setVisible (false);
    rig.feedVoice (0.5);
    rig.tick();
    EXPECT_EQ (display.ticks, 1) << "a hidden window ticks nothing";
    EXPECT_EQ (rig.processor->getInputFifo().getNumReady(), 0) << "but the FIFOs are still drained";
    EXPECT_EQ (rig.processor->getBandMeter().frames.getNumReady(), 0);

    editor.setVisible (true);
    rig.tick();
    EXPECT_EQ (display.ticks, 2);
    EXPECT_EQ (bar.ticks, 2);

    editor.removeFromDesktop();
}

TEST (EditorRefresh, SteadyTicksAskTheWindowSystemNothing)
{
    // Asking X whether the window is minimised is a round trip that strands input events in
    // Xlib's queue: the gate asks on the first tick, after something happened to the window,
    // and once a second, never on a steady tick.
    test::EditorRig rig;
    auto& editor = *rig.editor;
    auto& watch = EditorTestAccess::windowState (editor);
    int asked = 0;
    bool minimised = false;
    watch.askMinimised = [&] (juce::ComponentPeer&) { ++asked; return minimised; };
    TickCounter display;
    EditorTestAccess::displays (editor).push_back (&display);

    rig.tick (5);
    EXPECT_EQ (asked, 0) << "no window, nothing to ask";

    test::ignoreXErrors();
    editor.addToDesktop (0);
    editor.setVisible (true);
    rig.tick();
    EXPECT_EQ (asked, 1) << "a new window is asked about once";
    rig.tick (WindowStateWatch::ticksBetweenChecks - 1);
    EXPECT_EQ (asked, 1) << "steady ticks ask nothing";
    EXPECT_EQ (display.ticks, 5 + WindowStateWatch::ticksBetweenChecks);
    rig.tick();
    EXPECT_EQ (asked, 2) << "once a second, for a window manager that iconifies silently";

    // The window manager iconifies it: the next check closes the gate, and the window coming
    // back (raised, moved, resized) opens it on the next tick.
    minimised = true;
    rig.tick (WindowStateWatch::ticksBetweenChecks);
    const int ticksBefore = display.ticks;
    rig.tick (3);
    EXPECT_EQ (display.ticks, ticksBefore) << "minimised: the panels rest";
    minimised = false;
    const int askedBefore = asked;
    editor.toFront (false);
    editor.setTopLeftPosition (editor.getX() + 1, editor.getY());
    rig.tick();
    EXPECT_EQ (asked, askedBefore + 1);
    EXPECT_EQ (display.ticks, ticksBefore + 1) << "back on screen: the panels tick again";

    // Hiding the window answers from the component's own state, without asking.
    editor.setVisible (false);
    rig.tick();
    const int askedHidden = asked;
    rig.tick (3);
    EXPECT_EQ (asked, askedHidden);
    EXPECT_EQ (display.ticks, ticksBefore + 1);
    editor.removeFromDesktop();
}

TEST (EditorRefresh, AWindowHiddenWithTheHostsStopsTickingAndTicksAtOnceWhenShownAgain)
{
    // A host that closes a plug-in's window by hiding its own (Ardour) leaves ours mapped
    // inside it: nothing but the window system tells the editor it is off screen.
    test::ignoreXErrors();
    test::EditorRig rig;
    auto& editor = *rig.editor;
    TickCounter display;
    EditorTestAccess::displays (editor).push_back (&display);
    const auto loopUntil = [] (const std::function<bool()>& condition)
    {
        for (int waited = 0; waited < 15000 && ! condition(); waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    };

    // JUCE's caret blinks on a timer of its own for as long as it exists.
    const std::function<int (juce::Component&)> blinkingCarets = [&] (juce::Component& component)
    {
        auto* textEditor = dynamic_cast<juce::TextEditor*> (&component);
        int count = textEditor != nullptr && textEditor->isCaretVisible() ? 1 : 0;
        for (auto* child : component.getChildren())
            count += blinkingCarets (*child);
        return count;
    };
    const int caretsShown = blinkingCarets (editor);
    ASSERT_GT (caretsShown, 0);

    test::ForeignWindow host;
    ASSERT_TRUE (host.isValid());
    editor.setBounds (0, 0, 1200, 750);
    editor.addToDesktop (0, host.handle());
    editor.setVisible (true);
    ASSERT_TRUE (loopUntil ([&] { return display.ticks >= 3; })) << "the shown editor ticks";

    host.show (false);
    ASSERT_TRUE (loopUntil ([&] { return EditorTestAccess::offScreen (editor); })) << "it never found itself hidden";
    EXPECT_EQ (EditorTestAccess::timerInterval (editor), 0) << "hidden, its tick runs on";
    const int ticksHidden = display.ticks;
    EXPECT_EQ (blinkingCarets (editor), 0) << "hidden, a text field's caret blinks on";
    // Sound played meanwhile waits in the FIFOs, unread.
    rig.feedVoice (0.2);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (display.ticks, ticksHidden);
    const int spectraBefore = EditorTestAccess::analyser (editor).frameCount;

    host.show (true);
    ASSERT_TRUE (loopUntil ([&] { return display.ticks > ticksHidden; })) << "shown again, it never ticked";
    EXPECT_FALSE (EditorTestAccess::offScreen (editor));
    EXPECT_GT (EditorTestAccess::timerInterval (editor), 0);
    EXPECT_EQ (EditorTestAccess::analyser (editor).frameCount, spectraBefore) << "what was played while hidden is shown";
    EXPECT_EQ (blinkingCarets (editor), caretsShown);

    editor.removeFromDesktop();
}

TEST (EditorRefresh, ATickPaintsWhatItChangedBeforeItReturns)
{
    // Painted in the tick's own wake-up, a frame costs no second wake-up for the window's
    // refresh, and the paint finds the tick's data still in the caches.
    struct Frame : juce::Component
    {
        void paintOverChildren (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };
    test::EditorRig rig;
    test::ignoreXErrors();
    Frame frame;
    frame.setSize (1296, 810);
    frame.addAndMakeVisible (*rig.editor);
    rig.editor->setBounds (frame.getLocalBounds());
    frame.addToDesktop (0);
    frame.setVisible (true);
    rig.tick (3);

    for (int frameIndex = 0; frameIndex < 3; ++frameIndex)
    {
        // The last picture's completion comes back from the X server in the meantime: on a
        // display busy with other programs' windows that can take longer than a frame.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return test::paintsAwaitingCompletion (frame) == 0; }, 2000))
            << "frame " << frameIndex << ": the X server never took the last picture";
        rig.feedVoice (0.033);
        const int before = frame.paints;
        rig.tick();
        EXPECT_EQ (frame.paints, before + 1) << "frame " << frameIndex;
    }
    frame.removeFromDesktop();
}

TEST (EditorRefresh, DialogsBelongToTheWindowOfTheEditorUsedLast)
{
    // A window manager stacks a dialog above the window it is a transient of; JUCE ties its
    // dialogs to nothing, so the tick ties every new one to the editor's window, once.
    test::ignoreXErrors();
    test::EditorRig rig, other;
    auto& editor = *rig.editor;
    std::vector<std::pair<juce::Component*, juce::Component*>> tied;
    auto& keeper = EditorTestAccess::dialogKeeper (editor);
    keeper.keepAbove = [&] (juce::Component& dialog, juce::Component& owner) { tied.emplace_back (&dialog, &owner); };
    EditorTestAccess::dialogKeeper (*other.editor).keepAbove = [&] (juce::Component& dialog, juce::Component&) { tied.emplace_back (&dialog, nullptr); };
    editor.addToDesktop (0);
    editor.setVisible (true);
    other.editor->addToDesktop (0);
    other.editor->setVisible (true);
    keeper.noteUse();

    juce::Component dialog, menu;
    dialog.setSize (300, 120);
    dialog.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    dialog.setVisible (true);
    menu.setSize (100, 100);
    menu.addToDesktop (juce::ComponentPeer::windowIsTemporary);   // menus and tooltips
    menu.setVisible (true);

    rig.tick();
    other.tick();
    rig.tick (3);
    ASSERT_EQ (tied.size(), 1u) << "one dialog, tied once; not the menu, not the other editor";
    EXPECT_EQ (tied[0].first, &dialog);
    EXPECT_EQ (tied[0].second, &editor);

    // The person turns to the other editor: its window owns the next dialog.
    EditorTestAccess::dialogKeeper (*other.editor).noteUse();
    juce::Component second;
    second.setSize (300, 120);
    second.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    second.setVisible (true);
    rig.tick();
    other.tick();
    ASSERT_EQ (tied.size(), 2u);
    EXPECT_EQ (tied[1].first, &second);
    EXPECT_EQ (tied[1].second, nullptr);

    for (auto* c : { &second, &menu, &dialog })
        c->removeFromDesktop();
    other.editor->removeFromDesktop();
    editor.removeFromDesktop();
}

TEST (EditorRefresh, PendingUpdateOfferWaitsForAWindowThatCanTakeIt)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    auto& overlay = EditorTestAccess::updateOverlay (editor);
    auto& guide = EditorTestAccess::helpOverlay (editor);

    // Not available any more: not shown.
    UpdateOverlayTestAccess (overlay).showPending = true;
    UpdateOverlayTestAccess (overlay).state = UpdateOverlay::upToDate;
    rig.tick();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (UpdateOverlayTestAccess (overlay).showPending);

    UpdateOverlayTestAccess (overlay).state = UpdateOverlay::available;
    guide.setVisible (true);
    rig.tick();
    EXPECT_FALSE (overlay.isVisible()) << "the guide is open";
    EXPECT_TRUE (UpdateOverlayTestAccess (overlay).showPending);
    guide.setVisible (false);

    // A hidden window cannot take the focus: the offer stays pending.
    test::ignoreXErrors();
    editor.addToDesktop (0);
    editor.setVisible (false);
    rig.tick();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (UpdateOverlayTestAccess (overlay).showPending);

    editor.setVisible (true);
    rig.tick();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FALSE (UpdateOverlayTestAccess (overlay).showPending);
    editor.removeFromDesktop();
}

TEST (EditorRefresh, AutomaticUpdateCheckRunsOnceADay)
{
    struct Case { bool autoCheck; bool checkedToday; int checks; };
    for (const auto& c : { Case { true, false, 1 }, Case { true, true, 0 }, Case { false, false, 0 } })
    {
        test::TempFolder home;
        juce::SharedResourcePointer<UiSettings> settings;
        settings->setUpdateAutoCheck (c.autoCheck);
        settings->setUpdateLastCheck (c.checkedToday ? bmc::update::isoDate (juce::Time::getCurrentTime()) : "2001-01-01");
        TemolanAudioProcessor processor { false };
        TemolanAudioProcessorEditor editor (processor);
        auto& overlay = EditorTestAccess::updateOverlay (editor);
        EXPECT_EQ (UpdateOverlayTestAccess (overlay).checkInFlight, c.checks == 1) << c.autoCheck << c.checkedToday;
        EXPECT_EQ (overlay.installKind, bmc::update::InstallKind::plugIn);
        EXPECT_EQ (overlay.publicKey, bmc::update::settings::publicKey());
        EXPECT_EQ (overlay.listUrl, bmc::update::settings::listAddress());
        EXPECT_EQ (overlay.downloadsUrl, bmc::update::settings::downloadsAddress());
        EXPECT_EQ (overlay.productPageUrl, bmc::update::settings::siteAddress ("/plugins/temolan/"));

        // The hooks keep their settings.
        overlay.setSkippedVersion ("1.2.0");
        EXPECT_EQ (settings->getUpdateSkipVersion(), "1.2.0");
        EXPECT_EQ (overlay.getSkippedVersion(), "1.2.0");
        overlay.markChecked();
        EXPECT_EQ (settings->getUpdateLastCheck(), bmc::update::isoDate (juce::Time::getCurrentTime()));
        EXPECT_TRUE (overlay.canShow());
        EditorTestAccess::aboutOverlay (editor).setVisible (true);
        EXPECT_FALSE (overlay.canShow());
    }
}

TEST (EditorRefresh, TwoEditorsShareOneSettingsStore)
{
    test::EditorRig rig;
    TemolanAudioProcessor second { false };
    TemolanAudioProcessorEditor other (second);
    EXPECT_EQ (&EditorTestAccess::settings (*rig.editor), &rig.settings.get());
    EXPECT_EQ (&EditorTestAccess::settings (other), &rig.settings.get());

    other.togglePresetPanel();
    EXPECT_FALSE (rig.settings->isPresetPanelVisible());
}
} // namespace temolan

namespace temolan
{
namespace
{
void feedSilence (TemolanAudioProcessor& processor, double seconds)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int done = 0; done < (int) (seconds * processor.getSampleRate()); done += 512)
    {
        // The block comes back processed: silence again for the next.
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}
} // namespace

TEST (EditorRefresh, AnIdleEditorRestsItsTickPaintsNothingAndWakesOnAnyChange)
{
    using Editor = TemolanAudioProcessorEditor;
    test::EditorRig rig;
    auto& editor = *rig.editor;
    auto interval = [&] { return EditorTestAccess::timerInterval (editor); };
    // Every repaint below the editor reaches its cached image.
    auto& spy = test::spyOnRepaints (editor);

    // Ticks until the tick rests (at most 2000).
    auto ticksToRest = [&]
    {
        int ticks = 0;
        for (; interval() != Editor::restingTimerIntervalMs && ticks < 2000; ++ticks)
            rig.tick();
        return ticks;
    };

    // Sound keeps the 33 ms tick, and so does the silence after it while the displays still
    // move: the level strip shows the last eight seconds (242 ticks).
    rig.feedVoice (0.5);
    rig.tick (5);
    EXPECT_EQ (interval(), Editor::timerIntervalMs);
    feedSilence (*rig.processor, 1.0);
    rig.tick (240);
    EXPECT_EQ (interval(), Editor::timerIntervalMs);
    const int ticks = ticksToRest();
    ASSERT_EQ (interval(), Editor::restingTimerIntervalMs);
    EXPECT_GE (ticks, Editor::restTicks);

    // At rest nothing is repainted, tick after tick.
    spy.repaints = 0;
    rig.tick (100);
    EXPECT_EQ (spy.repaints, 0);
    EXPECT_EQ (interval(), Editor::restingTimerIntervalMs);

    const auto pointer = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                           0.0f, 0.0f, &editor, &editor, juce::Time::getCurrentTime(), {},
                                           juce::Time::getCurrentTime(), 1, false);
    struct Wake
    {
        const char* what;
        std::function<void()> cause;
        bool atOnce;   // before the next tick; otherwise at it
    };
    const Wake wakes[] = {
        { "a parameter moved by the host", [&] { rig.setParameter ("threshold", -31.0f); }, false },
        { "sound arriving", [&] { rig.feedVoice (0.05); }, false },
        { "the pointer moving over the window", [&] { EditorTestAccess::mouseWakesTicks (editor).mouseMove (pointer); }, true },
        { "a click", [&] { EditorTestAccess::mouseWakesTicks (editor).mouseDown (pointer); }, true },
        { "a key", [&] { editor.keyStateChanged (false); }, true },
        { "a file dragged in", [&] { editor.fileDragEnter ({}, 0, 0); editor.fileDragExit ({}); }, true },
    };
    for (const auto& wake : wakes)
    {
        SCOPED_TRACE (wake.what);
        feedSilence (*rig.processor, 1.0);
        ticksToRest();
        ASSERT_EQ (interval(), Editor::restingTimerIntervalMs);

        wake.cause();
        if (wake.atOnce)
            EXPECT_EQ (interval(), Editor::timerIntervalMs);
        rig.tick();
        EXPECT_EQ (interval(), Editor::timerIntervalMs);
    }
    editor.setCachedComponentImage (nullptr);
}
} // namespace temolan
