#include "PanelTestSupport.h"

#include "ui/editor/DetectorPanel.h"
#include "ui/editor/LevelMeter.h"
#include "ui/editor/ReductionPanel.h"
#include "ui/editor/RibbonPanel.h"

namespace
{
using namespace temolan;
using namespace temolan::test;

TEST (EditorPanels, MoveWithTheVoice)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    auto& ribbon = EditorTestAccess::ribbonPanel (editor);
    auto& detector = EditorTestAccess::detectorPanel (editor);
    auto& reduction = EditorTestAccess::reductionPanel (editor);

    rig.tick();
    rig.canvasSnapshot();
    EXPECT_TRUE (ribbon.getEvents().empty());
    EXPECT_TRUE (detector.getCurve().isEmpty());
    EXPECT_EQ (reduction.getStatistics()[ReductionPanel::eventsTamed], 0);

    rig.feedVoice (2.0);
    rig.tick();
    rig.canvasSnapshot();
    const auto events = ribbon.getEvents();
    EXPECT_GE (events.size(), 5u);
    EXPECT_FALSE (detector.getCurve().isEmpty());
    EXPECT_GT (reduction.getStatistics()[ReductionPanel::eventsTamed], 0);
    for (int side : { 0, 1 })
        EXPECT_GT (EditorTestAccess::meter (editor, side).getBallistics().maxPeak, 0.1f) << side;

    // Half a second later the same sibilants sit 100 frames further back.
    rig.feedVoice (0.5);
    rig.tick();
    rig.canvasSnapshot();
    ASSERT_GE (ribbon.getEvents().size(), events.size());
    EXPECT_NEAR (ribbon.getEvents()[0].startAge, events[0].startAge + 100, 1);

    // A click on the reduction panel asks the audio thread for fresh statistics.
    reduction.mouseDown (clickOn (reduction));
    EXPECT_TRUE (rig.processor->getBandMeter().resetRequested.load());
}
} // namespace
