#include "PanelTestSupport.h"

#include "ui/editor/DetectorPanel.h"
#include "ui/editor/LevelMeter.h"
#include "ui/editor/ReductionPanel.h"
#include "ui/editor/RibbonPanel.h"
#include "ui/toolkit/CanvasBackground.h"
#include "ui/toolkit/OpaqueImage.h"

namespace
{
using namespace temolan;
using namespace temolan::test;

TEST (EditorPanels, LayersBlendedOverTheCanvasPictureShowWhatTheRendererBlends)
{
    // The ribbon's strip, the detector's curve and the reduction readout's halo are blended
    // over the canvas's picture by the panels themselves, then copied into the window.
    // Blended by JUCE's renderer over the picture the canvas copied first, every pixel must
    // come out the same, also where the panels lie between whole pixels of the window.
    for (const int width : { 1296, 1500, 2880 })
    {
        SCOPED_TRACE (width);
        EditorRig rig;
        auto& editor = *rig.editor;
        editor.setSize (width, width * canvasHeight / canvasWidth);
        for (int i = 0; i < 12; ++i)
        {
            rig.feedVoice (0.2);
            rig.tick();
        }
        Animated& ribbon = EditorTestAccess::ribbonPanel (editor);
        Animated& detector = EditorTestAccess::detectorPanel (editor);
        Animated& reduction = EditorTestAccess::reductionPanel (editor);
        ASSERT_TRUE (ribbon.canvasPicture.isValid() && detector.canvasPicture.isValid() && reduction.canvasPicture.isValid())
            << "the canvas holds the panels' static layers at this size";

        const auto paintWindow = [&]
        {
            auto image = makeOpaqueImage (editor.getWidth(), editor.getHeight());
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
            return image;
        };
        const auto blendedByPanels = paintWindow();
        for (auto* panel : { &ribbon, &detector, &reduction })
            panel->canvasPicture = {};
        const auto blendedByRenderer = paintWindow();
        EXPECT_EQ (differingPixels (blendedByPanels, blendedByRenderer), 0);
        test::savePicture (blendedByPanels, "editor-layers-over-picture-" + juce::String (width));
    }
}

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
