/*
 * Drives RotaryControl's knob and SegmentedControl through key presses, synthetic mouse events and
 * menu calls against parameters in a test ParameterHost, then reads the value back from both the
 * widget and the host's raw parameter. makeLayout builds three parameters: a 0..100 float "amount"
 * with default 50 and a chosen interval, a two-choice "pair", and a three-choice "three". Undo
 * tests flush the host and clear its history before acting, so only the action under test can add
 * steps, and flush again before counting them. GestureCounter counts begin and end gesture calls,
 * which the tests require to be exactly one pair per user action.
 */
#include "WidgetTestSupport.h"
#include "support/CaseNames.h"

#include "ui/toolkit/ChoiceControl.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/RotaryControl.h"
#include "ui/toolkit/SegmentedControl.h"
#include "ui/toolkit/Translation.h"

namespace
{
using namespace temolan;
using test::ParameterHost;

// An interval of 0 gives a continuous range; the tests use 0 or 5.
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (float interval)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f, interval),
                                                             50.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "pair", 1 }, "Pair",
                                                              juce::StringArray { "Off", "Band" }, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "three", 1 }, "Three",
                                                              juce::StringArray { "Linked", "Mid", "Side" }, 0));
    return layout;
}

using test::GestureCounter;
using test::mouseEventAt;

class ParameterControls : public ::testing::Test
{
protected:
    test::LookScope look;
};

//==============================================================================
struct StepCase
{
    float interval;
    bool shift;
    int key;
    double expected;  // from 50
};

// Gives each StepCase a readable description; for example { 0, true, rightKey } prints "interval 0
// Shift Right". Any key other than Right, Up or Left prints as Down.
void PrintTo (const StepCase& c, std::ostream* os)
{
    const char* key = c.key == juce::KeyPress::rightKey ? "Right" : c.key == juce::KeyPress::upKey ? "Up"
                    : c.key == juce::KeyPress::leftKey  ? "Left"  : "Down";
    *os << "interval " << c.interval << (c.shift ? " Shift " : " ") << key;
}

// Combines the fixture's LookScope with a StepCase parameter.
class KnobSteps : public ParameterControls, public ::testing::WithParamInterface<StepCase> {};

TEST_P (KnobSteps, ArrowKeysStepByAFiftiethOrAFiveHundredthOrTheInterval)
{
    const auto c = GetParam();
    ParameterHost host (makeLayout (c.interval));
    RotaryControl control (host.state, "amount", "Amount", Palette::accent, {});
    // Shift adds the shift modifier; otherwise the key carries no modifiers.
    const auto mods = c.shift ? juce::ModifierKeys::shiftModifier : 0;

    EXPECT_TRUE (control.knob.keyPressed (juce::KeyPress (c.key, mods, 0)));
    EXPECT_NEAR (control.knob.getValue(), c.expected, 1e-4);  // the parameter holds floats
    // The host's parameter must follow the knob, not only the widget.
    EXPECT_NEAR (host.state.getRawParameterValue ("amount")->load(), c.expected, 1e-4);
}

// Starting from 50 on a 0..100 range, a plain arrow moves 100 / 50 = 2 and a shifted arrow 100 /
// 500 = 0.2. With interval 5 both move exactly one interval. Right and Up raise the value; Left
// and Down lower it.
INSTANTIATE_TEST_SUITE_P (Table, KnobSteps,
    ::testing::Values (StepCase { 0.0f, false, juce::KeyPress::rightKey, 52.0 },
                       StepCase { 0.0f, false, juce::KeyPress::upKey, 52.0 },
                       StepCase { 0.0f, false, juce::KeyPress::leftKey, 48.0 },
                       StepCase { 0.0f, false, juce::KeyPress::downKey, 48.0 },
                       StepCase { 0.0f, true, juce::KeyPress::rightKey, 50.2 },
                       StepCase { 0.0f, true, juce::KeyPress::downKey, 49.8 },
                       StepCase { 5.0f, false, juce::KeyPress::rightKey, 55.0 },
                       StepCase { 5.0f, true, juce::KeyPress::rightKey, 55.0 },
                       StepCase { 5.0f, true, juce::KeyPress::leftKey, 45.0 }),
    test::NamedAfterPrintTo());

TEST_F (ParameterControls, KnobStepsStopAtTheEndsAndOtherKeysPassThrough)
{
    ParameterHost host (makeLayout (0.0f));
    RotaryControl control (host.state, "amount", "Amount", Palette::accent, {});
    // 99 + 2 would be 101, so the step has to stop at 100 while the key still counts as handled.
    control.knob.setValue (99.0, juce::sendNotificationSync);

    EXPECT_TRUE (control.knob.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_DOUBLE_EQ (control.knob.getValue(), 100.0);
    // Unhandled keys return false, which lets them pass on to other components.
    EXPECT_FALSE (control.knob.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (control.knob.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey)));
}

TEST_F (ParameterControls, HomeBackspaceAndDeleteResetToTheDefaultAsOneUndoStep)
{
    // Each key gets a fresh host and control, so the undo checks don't carry over between keys.
    for (int key : { (int) juce::KeyPress::homeKey, (int) juce::KeyPress::backspaceKey, (int) juce::KeyPress::deleteKey })
    {
        ParameterHost host (makeLayout (0.0f));
        RotaryControl control (host.state, "amount", "Amount", Palette::accent, {});
        // Moving to 80 and flushing before the history is cleared keeps the setup change out of
        // the count.
        control.knob.setValue (80.0, juce::sendNotificationSync);
        host.flush();
        host.undoManager.clearUndoHistory();

        EXPECT_TRUE (control.knob.keyPressed (juce::KeyPress (key)));
        EXPECT_DOUBLE_EQ (control.knob.getValue(), 50.0);
        host.flush();

        // Exactly one undo step; undoing it restores 80 and leaves nothing more to undo.
        EXPECT_EQ (host.undoManager.getUndoDescriptions().size(), 1);
        ASSERT_TRUE (host.undoManager.undo());
        EXPECT_NEAR (host.state.getRawParameterValue ("amount")->load(), 80.0f, 1e-4);
        EXPECT_FALSE (host.undoManager.canUndo());
    }
}

TEST_F (ParameterControls, ADragIsOneGestureAndOneUndoStepNamedAfterTheParameter)
{
    ParameterHost host (makeLayout (0.0f));
    RotaryControl control (host.state, "amount", "Amount", Palette::accent, {});
    control.setBounds (0, 0, 80, 110);
    auto& knob = control.knob;
    host.flush();
    host.undoManager.clearUndoHistory();
    // The counter is attached after the setup, so only the drag's gestures are counted.
    GestureCounter gestures (*host.state.getParameter ("amount"));

    const juce::Point<float> start (30.0f, 30.0f);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Press at (30, 30), then drag up 10 px per step to 40 px above the start; an upward drag
    // raises the value.
    knob.mouseDown (mouseEventAt (knob, start, start, left));
    for (int step = 1; step <= 4; ++step)
    {
        knob.mouseDrag (mouseEventAt (knob, start.translated (0.0f, -10.0f * (float) step), start, left, true));
        host.flush();  // several flushes during one drag
    }
    // The release carries no button modifiers, as a real mouse-up does.
    knob.mouseUp (mouseEventAt (knob, start.translated (0.0f, -40.0f), start, {}, true));
    host.flush();

    EXPECT_GT (knob.getValue(), 50.0);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // The one undo step takes the parameter's name, "Amount".
    EXPECT_EQ (host.undoManager.getUndoDescriptions(), juce::StringArray ("Amount"));

    ASSERT_TRUE (host.undoManager.undo());
    EXPECT_NEAR (host.state.getRawParameterValue ("amount")->load(), 50.0f, 1e-4);
}

TEST_F (ParameterControls, AltClickReturnsTheKnobToItsDefault)
{
    ParameterHost host (makeLayout (5.0f));
    RotaryControl control (host.state, "amount", "Amount", Palette::accent, {});
    control.setBounds (0, 0, 80, 110);
    control.knob.setValue (85.0, juce::sendNotificationSync);

    const juce::Point<float> at (30.0f, 30.0f);
    // Alt is held on both the press and the release; the press also carries the left button.
    const juce::ModifierKeys altClick (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    control.knob.mouseDown (mouseEventAt (control.knob, at, at, altClick));
    control.knob.mouseUp (mouseEventAt (control.knob, at, at, juce::ModifierKeys::altModifier));
    EXPECT_DOUBLE_EQ (control.knob.getValue(), 50.0);
}

TEST_F (ParameterControls, TypedValuesAreClampedToTheRange)
{
    ParameterHost host (makeLayout (0.0f));
    RotaryControl control (host.state, "amount", "Amount", Palette::accent, {});

    // 250 is clamped to 100 and -40 to 0, while 12.5 passes through unchanged.
    const std::pair<const char*, double> cases[] = { { "250", 100.0 }, { "-40", 0.0 }, { "12.5", 12.5 } };
    for (const auto& [text, expected] : cases)
    {
        control.knob.applyEnteredText (text);
        EXPECT_NEAR (control.knob.getValue(), expected, 1e-4) << text;
    }
}

TEST_F (ParameterControls, KnobMenuHasTwoItemsUnderItsHeaderWithoutAHost)
{
    ParameterHost host (makeLayout (0.0f));
    RotaryControl control (host.state, "amount", "Amount", Palette::accent, {});

    // The menu is built while no editor or host context exists, so the knob offers only its own
    // items.
    auto menu = control.knob.createContextMenu();
    juce::StringArray texts;
    juce::Array<int> ids;
    bool header = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            header = true;
            // The header shows the parameter name and the text of the current value, which is the
            // default 50.
            EXPECT_EQ (item.text, "Amount: " + control.knob.getTextFromValue (50.0));
            continue;
        }
        texts.add (item.text);
        ids.add (item.itemID);
    }

    EXPECT_TRUE (header);
    EXPECT_EQ (texts, juce::StringArray (tr ("Reset to Default"), tr ("Enter Value...")));
    EXPECT_EQ (ids, juce::Array<int> ({ 1, 2 }));

    control.knob.setValue (70.0, juce::sendNotificationSync);
    // Choosing the reset item from 70 has to return the knob to the default 50.
    control.knob.handleMenuResult (Knob::resetItem);
    EXPECT_DOUBLE_EQ (control.knob.getValue(), 50.0);
}

/** A host that offers its own menu for every parameter, as a VST3 host does. */
struct FakeHostMenu : juce::HostProvidedContextMenu
{
    // Holds a reference so that picks made through any menu land in the test's counter.
    explicit FakeHostMenu (int& counter) : picked (counter) {}
    juce::PopupMenu getEquivalentPopupMenu() const override
    {
        juce::PopupMenu menu;
        auto& count = picked;
        // The action increments the counter through the reference, so the counter outlives the
        // menu and its copies.
        menu.addItem ("Show Automation", [&count] { ++count; });
        menu.addItem ("Learn MIDI", [] {});
        return menu;
    }
    void showNativeMenu (juce::Point<int>) const override {}
    int& picked;
};

struct FakeHostContext : juce::AudioProcessorEditorHostContext
{
    // Each call returns a new FakeHostMenu that shares the one counter. The counter is mutable
    // because this override is const.
    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter*) const override
    {
        return std::make_unique<FakeHostMenu> (picked);
    }
    mutable int picked = 0;
};

struct PlainEditor : juce::AudioProcessorEditor
{
    // A minimal editor with a size, so the control can be placed in it and reach the host context.
    explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (200, 200); }
};

TEST_F (ParameterControls, AHostsMenuFollowsASeparatorAsASubMenuWhoseItemsCanBePicked)
{
    ParameterHost host (makeLayout (0.0f));
    // The context is declared before the editor, so it outlives it.
    FakeHostContext context;
    {
        PlainEditor editor (host);
        editor.setHostContext (&context);
        RotaryControl control (host.state, "amount", "Amount", Palette::accent, {});
        editor.addAndMakeVisible (control);

        auto menu = control.knob.createContextMenu();
        juce::Array<const juce::PopupMenu::Item*> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (&it.getItem());

        // Five items: the header, the knob's two items, a separator, and the "Host" submenu.
        ASSERT_EQ (items.size(), 5);
        EXPECT_TRUE (items[3]->isSeparator);
        EXPECT_EQ (items[4]->text, tr ("Host"));
        ASSERT_NE (items[4]->subMenu, nullptr);

        // Picking a host item runs the host's own action.
        juce::PopupMenu::MenuItemIterator hostItems (*items[4]->subMenu);
        ASSERT_TRUE (hostItems.next());
        EXPECT_EQ (hostItems.getItem().text, "Show Automation");
        ASSERT_TRUE (hostItems.getItem().action != nullptr);
        hostItems.getItem().action();
        EXPECT_EQ (context.picked, 1);
        control.knob.setValue (70.0, juce::sendNotificationSync);
        control.knob.handleMenuResult (hostItems.getItem().itemID);  // not one of the knob's own
        // An item ID from the host menu leaves the knob's value alone.
        EXPECT_DOUBLE_EQ (control.knob.getValue(), 70.0);

        // Detaches the control and the context before the inner scope destroys them.
        editor.removeChildComponent (&control);
        editor.setHostContext (nullptr);
    }
}

//==============================================================================
TEST_F (ParameterControls, SegmentsOfATwoSegmentControl200PxWide)
{
    ParameterHost host (makeLayout (0.0f));
    SegmentedControl control (host.state, "pair", Palette::accent, {});
    control.setBounds (0, 0, 200, 28);

    // 200 px minus a 4 px inset on each side leaves 192. Taking away a 2 px gap leaves 190, so
    // each segment is 95 wide, and the second starts at 4 + 95 + 2 = 101. The height is 28 - 8 =
    // 20.
    EXPECT_EQ (control.getSegmentBounds (0), juce::Rectangle<float> (4.0f, 4.0f, 95.0f, 20.0f));
    EXPECT_EQ (control.getSegmentBounds (1), juce::Rectangle<float> (101.0f, 4.0f, 95.0f, 20.0f));

    // Hits span x 3 up to but not including 197, and the full height 0 up to but not including 28,
    // even outside the drawn segments. The gap divides at x 100: 100 belongs to segment 1 and 99.5
    // to segment 0. Anything outside these ranges gives -1.
    const std::pair<juce::Point<float>, int> hits[] = {
        { { 100.0f, 14.0f }, 1 }, { { 99.5f, 14.0f }, 0 }, { { 3.0f, 0.0f }, 0 }, { { 2.9f, 14.0f }, -1 },
        { { 196.9f, 27.9f }, 1 }, { { 197.0f, 14.0f }, -1 }, { { 50.0f, 28.0f }, -1 }, { { 50.0f, -0.1f }, -1 },
    };
    for (const auto& [point, segment] : hits)
        EXPECT_EQ (control.segmentAt (point), segment) << point.toString();

    // A press on its own, with no release, selects the segment.
    auto down = [&] (float x)
    {
        const juce::Point<float> p (x, 14.0f);
        control.mouseDown (mouseEventAt (control, p, p, juce::ModifierKeys::leftButtonModifier));
    };
    down (100.0f);
    EXPECT_EQ (control.getSelected(), 1);
    down (99.5f);
    EXPECT_EQ (control.getSelected(), 0);
}

TEST_F (ParameterControls, SegmentedKeysAreConsumedAndStopAtTheEndsExceptSpaceWhichWraps)
{
    ParameterHost host (makeLayout (0.0f));
    SegmentedControl control (host.state, "three", Palette::accent, {});
    auto* choice = host.state.getParameter ("three");

    struct KeyCase { int key; int from; int to; };
    // Left and Up step down and Right and Down step up, stopping at the ends. Space wraps from the
    // last segment to 0, and Return steps from 1 to 2.
    const KeyCase cases[] = {
        { juce::KeyPress::leftKey, 0, 0 }, { juce::KeyPress::upKey, 1, 0 }, { juce::KeyPress::rightKey, 2, 2 },
        { juce::KeyPress::downKey, 0, 1 }, { juce::KeyPress::spaceKey, 2, 0 }, { juce::KeyPress::returnKey, 1, 2 },
    };

    for (const auto& c : cases)
    {
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) c.from));
        // Running the message loop briefly lets the parameter change reach the control before its
        // selection is checked.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ASSERT_EQ (control.getSelected(), c.from);

        EXPECT_TRUE (control.keyPressed (juce::KeyPress (c.key)));
        EXPECT_EQ (control.getSelected(), c.to) << "key " << c.key << " from " << c.from;
        EXPECT_EQ (juce::roundToInt (host.state.getRawParameterValue ("three")->load()), c.to);
    }

    // An unhandled key returns false.
    EXPECT_FALSE (control.keyPressed (juce::KeyPress ('x')));
}

TEST_F (ParameterControls, EachSegmentChoiceIsOneGestureAndOneUndoStep)
{
    ParameterHost host (makeLayout (0.0f));
    SegmentedControl control (host.state, "three", Palette::accent, {});
    host.flush();
    host.undoManager.clearUndoHistory();
    GestureCounter gestures (*host.state.getParameter ("three"));

    // Selecting the segment already chosen must add neither a gesture nor an undo step, so three
    // calls give two of each. Undoing the last step returns to 2.
    control.select (2);
    host.flush();
    control.select (2);  // already selected: nothing
    control.select (1);
    host.flush();

    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_EQ (host.undoManager.getUndoDescriptions().size(), 2);
    ASSERT_TRUE (host.undoManager.undo());
    EXPECT_EQ (juce::roundToInt (host.state.getRawParameterValue ("three")->load()), 2);
}

TEST_F (ParameterControls, OnlyTheOffChoiceIsTranslated)
{
    // Both controls are built while Russian is current.
    setCurrentLanguage ("ru");
    ParameterHost host (makeLayout (0.0f));
    SegmentedControl pair (host.state, "pair", Palette::accent, {});
    SegmentedControl three (host.state, "three", Palette::accent, {});
    setCurrentLanguage ("en");

    ASSERT_EQ (pair.labels.size(), 2);
    setCurrentLanguage ("ru");
    EXPECT_EQ (pair.labels[0], tr ("Off"));
    setCurrentLanguage ("en");
    // The label was translated at construction and stays so after English is restored. "Band" and
    // every label of the three-choice control stay untranslated.
    EXPECT_NE (pair.labels[0], "Off");
    EXPECT_EQ (pair.labels[1], "Band");
    EXPECT_EQ (three.labels, juce::StringArray ({ "Linked", "Mid", "Side" }));
}

TEST_F (ParameterControls, RotaryControlPlacesItsKnob)
{
    ParameterHost host (makeLayout (0.0f));
    RotaryControl control (host.state, "amount", "Amount", Palette::accent, {});

    control.setBounds (0, 0, 80, 110);
    // At 80 px wide the 58 px knob is centred: (80 - 58) / 2 = 11, 4 px from the top.
    EXPECT_EQ (control.knob.getBounds(), juce::Rectangle<int> (11, 4, 58, 58));

    control.setBounds (0, 0, 41, 110);  // narrower than the diameter: d = 37
    // When the control is narrower than the knob, the knob fills the full width as a square.
    EXPECT_EQ (control.knob.getBounds(), juce::Rectangle<int> (0, 4, 41, 41));
}
} // namespace
