#include "PanelTestSupport.h"

#include "ui/editor/DetectorPanel.h"
#include "ui/editor/LevelMeter.h"
#include "ui/editor/ReductionPanel.h"
#include "ui/editor/RibbonPanel.h"
#include "ui/toolkit/CanvasBackground.h"
#include "ui/toolkit/OpaqueImage.h"
#include "ui/toolkit/WindowRenderer.h"
#include "support/RepaintSpy.h"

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
        LayeredPanel& ribbon = EditorTestAccess::ribbonPanel (editor);
        LayeredPanel& detector = EditorTestAccess::detectorPanel (editor);
        LayeredPanel& reduction = EditorTestAccess::reductionPanel (editor);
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
        {
            panel->canvasPicture = {};
            panel->paintsCanvasPicture = false;
        }
        const auto blendedByRenderer = paintWindow();
        EXPECT_EQ (differingPixels (blendedByPanels, blendedByRenderer), 0);
        test::savePicture (blendedByPanels, "editor-layers-over-picture-" + juce::String (width));
    }
}

TEST (EditorPanels, RepaintedAreasShowWhatTheRendererDraws)
{
    // As the window's peer repaints what a tick asked for: an image of the areas' bounds,
    // painted with its origin at their corner and clipped to the areas. Through the window's
    // renderer the canvas's picture, kept pictures and the panels' layers go straight into it,
    // and the ribbon and the detector paint the picture under themselves. Beside it the same
    // editor, fed the same voice, painted through JUCE's own renderer, whose panels leave all
    // of it to that renderer. (Each paints once a tick, as a window does: the panels' kept
    // layers are brought up to date as they paint.)
    for (const int width : { 1296, 1500, 2880 })
    {
        SCOPED_TRACE (width);
        EditorRig byPanels, byJuce;
        for (auto* rig : { &byPanels, &byJuce })
        {
            rig->editor->setSize (width, width * canvasHeight / canvasWidth);
            rig->editor->setVisible (true);
            // The background for this size is rendered away from the message thread.
            const auto& canvas = EditorTestAccess::canvas (*rig->editor);
            for (int turn = 0; turn < 5000 && canvas.staticLayersScale() != rig->editor->backgroundRenderScale(); ++turn)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        const auto panelsOf = [] (EditorRig& rig)
        {
            return std::array<LayeredPanel*, 3> { &EditorTestAccess::ribbonPanel (*rig.editor), &EditorTestAccess::detectorPanel (*rig.editor),
                                              &EditorTestAccess::reductionPanel (*rig.editor) };
        };

        const auto tick = [&] (EditorRig& rig, double seconds, bool leaveToRenderer, juce::RectangleList<int>& areas)
        {
            if (leaveToRenderer)
                for (auto* panel : panelsOf (rig))
                {
                    panel->canvasPicture = {};
                    panel->paintsCanvasPicture = false;
                }
            rig.feedVoice (seconds);
            auto& spy = test::spyOnRepaints (*rig.editor);
            rig.tick();
            areas.add (spy.areas);
            rig.editor->setCachedComponentImage (nullptr);
        };
        const auto paint = [] (EditorRig& rig, const juce::RectangleList<int>& areas, bool throughJuce)
        {
            const auto total = areas.getBounds();
            auto part = makeOpaqueImage (total.getWidth(), total.getHeight());
            auto inPart = areas;
            inPart.offsetAll (-total.getX(), -total.getY());
            const auto context = throughJuce ? std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (part, -total.getPosition(), inPart)
                                             : std::make_unique<WindowRenderer> (part, -total.getPosition(), inPart);
            juce::Graphics g (*context);
            rig.editor->paintEntireComponent (g, true);
            return part;
        };
        ASSERT_TRUE (panelsOf (byPanels)[0]->paintsCanvasPicture && panelsOf (byPanels)[1]->paintsCanvasPicture)
            << "the canvas holds the panels' static layers at this size";
        for (int frame = 0; frame < 20; ++frame)
        {
            SCOPED_TRACE (frame);
            const double seconds = frame < 12 ? 0.2 : 0.033;
            juce::RectangleList<int> areas;
            tick (byPanels, seconds, false, areas);
            tick (byJuce, seconds, true, areas);
            areas.clipTo (byPanels.editor->getLocalBounds());
            ASSERT_FALSE (areas.isEmpty());
            EXPECT_EQ (differingPixels (paint (byPanels, areas, false), paint (byJuce, areas, true)), 0);
        }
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
