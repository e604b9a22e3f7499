#include "ModuleCardTestAccess.h"
#include "support/EditorTestSupport.h"
#include "ui/toolkit/RotaryControl.h"

#include <gtest/gtest.h>

namespace temolan
{
namespace
{
/** Centre x of each knob of a card's content, in the order of the given captions. */
std::vector<int> knobCentres (ModuleCard& card, std::initializer_list<const char*> captions)
{
    std::vector<int> centres;
    for (const char* caption : captions)
        for (auto* child : card.content.getChildren())
            if (auto* knob = dynamic_cast<RotaryControl*> (child); knob != nullptr && knob->caption == caption)
                centres.push_back (knob->getBounds().getCentreX());
    return centres;
}

struct KnobCase
{
    bool presetPanel;
    int deessWidth, advancedWidth;
    std::vector<int> deessCentres, advancedCentres;
};

TEST (EditorCards, KnobsSpreadWithTheCardWhileTheRightColumnKeepsItsWidth)
{
    const KnobCase cases[] = {
        { true, 640, 494, { 84, 198, 312 }, { 56, 128, 200, 272 } },
        { false, 777, 599, { 114, 269, 423 }, { 74, 170, 266, 362 } },
    };

    for (const auto& c : cases)
    {
        test::EditorRig rig ({ false, c.presetPanel });
        auto& deess = EditorTestAccess::card (*rig.editor, 0);
        auto& advanced = EditorTestAccess::card (*rig.editor, 1);
        ASSERT_EQ (deess.getWidth(), c.deessWidth);
        ASSERT_EQ (advanced.getWidth(), c.advancedWidth);
        EXPECT_EQ (knobCentres (deess, { "Threshold", "Frequency", "Range" }), c.deessCentres);
        EXPECT_EQ (knobCentres (advanced, { "Ratio", "Attack", "Release", "Hold" }), c.advancedCentres);
        ASSERT_EQ (deess.content.rules.size(), 1u);
        EXPECT_EQ (deess.content.rules[0].getX(), c.deessWidth - 256);
        EXPECT_EQ (advanced.content.rules[0].getX(), c.advancedWidth - 176);
    }
}

TEST (EditorCards, DeEssCollapsesFromTheDefaultLayoutAndTheLayoutSurvivesANewEditor)
{
    test::EditorRig rig ({ false, true });
    auto& deess = EditorTestAccess::card (*rig.editor, 0);
    ASSERT_EQ (rig.settings->getModuleLayout(), "deess:1,advanced:1");

    ModuleCardTestAccess (deess).collapseButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (deess.isCollapsed());
    EXPECT_FALSE (EditorTestAccess::card (*rig.editor, 1).isCollapsed());
    EXPECT_EQ (rig.settings->getModuleLayout(), "deess:0,advanced:1");

    // The summary of the collapsed card follows "range".
    rig.setParameter ("range", 9.5f);
    rig.tick();
    EXPECT_EQ (ModuleCardTestAccess (deess).summary, "9.5 dB");

    rig.editor = std::make_unique<TemolanAudioProcessorEditor> (*rig.processor);
    EXPECT_TRUE (EditorTestAccess::card (*rig.editor, 0).isCollapsed());
    EXPECT_EQ (EditorTestAccess::rack (*rig.editor).getLayoutString(), "deess:0,advanced:1");
}
} // namespace
} // namespace temolan
