// The toolkit's controls on the processor's own parameters: the one place where the two layers
// meet before the editor, so this program links both.

#include "WidgetTestSupport.h"

#include "processor/TemolanAudioProcessor.h"
#include "ui/toolkit/ChoiceControl.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/RotaryControl.h"
#include "ui/toolkit/SegmentedControl.h"
#include "ui/toolkit/Translation.h"

namespace
{
using namespace temolan;

// Each test holds a test::LookScope for its whole run.
class ParameterControls : public ::testing::Test
{
protected:
    test::LookScope look;
};

TEST_F (ParameterControls, ChoiceItemIdsAreChoiceIndexPlusOne)
{
    TemolanAudioProcessor processor (false);
    ChoiceControl control (processor.getParameterTree(), "stereo", "Stereo", Palette::accent, "tip");
    auto& box = control.box;

    // The "stereo" choice parameter has three choices, and each choice index i becomes item id i +
    // 1, so "Side" at index 2 has id 3.
    ASSERT_EQ (box.getNumItems(), 3);
    const char* expected[] = { "Linked", "Mid", "Side" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), tr (expected[i]));
    }

    // A normalised value of 1.0 is the top of the range and so the last choice. The message loop
    // runs for 50 ms before the check, so that an update posted to the message thread reaches the
    // box.
    processor.getParameterTree().getParameter ("stereo")->setValueNotifyingHost (1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (box.getSelectedId(), 3);

    // The box fills the whole control and carries the control's title and tooltip.
    control.setBounds (0, 0, 120, 28);
    EXPECT_EQ (box.getBounds(), control.getLocalBounds());
    EXPECT_EQ (box.getTitle(), "Stereo");
    EXPECT_EQ (box.getTooltip(), "tip");
}

TEST_F (ParameterControls, ControlsOnTheProcessorsParametersFollowTheTree)
{
    TemolanAudioProcessor processor (false);
    SegmentedControl mode (processor.getParameterTree(), "mode", Palette::amber, "tip");
    RotaryControl threshold (processor.getParameterTree(), "threshold", "Threshold", Palette::accent, "tip");

    EXPECT_EQ (mode.labels, juce::StringArray ({ "Split", "Wide" }));
    // With two segments, index 1 is the top of the normalised range, so the tree must read 1.0.
    mode.select (1);
    EXPECT_EQ (processor.getParameterTree().getParameter ("mode")->getValue(), 1.0f);

    auto* parameter = processor.getParameterTree().getParameter ("threshold");
    EXPECT_EQ (threshold.knob.getTitle(), parameter->getName (64));
    EXPECT_EQ (threshold.knob.getTooltip(), "tip");
    // The knob shows the parameter's default in its own units, converted from the normalised
    // default, to within 1e-4.
    EXPECT_NEAR (threshold.knob.getValue(), parameter->convertFrom0to1 (parameter->getDefaultValue()), 1e-4);
    // Once valueToText is set, getValueText goes through it in place of the default text.
    threshold.valueToText = [] (double) { return juce::String ("shown"); };
    EXPECT_EQ (threshold.getValueText(), "shown");
}
} // namespace
