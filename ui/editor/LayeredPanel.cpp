/*
 * Runs the two-layer paint and tells the owning canvas, through a safe pointer, when the panel
 * goes away or its static layer changes.
 */
#include "ui/editor/LayeredPanel.h"

#include "ui/editor/Canvas.h"

namespace temolan
{
LayeredPanel::~LayeredPanel()
{
    // The pointer is null once the canvas is deleted, so a panel that outlives it skips this.
    if (canvas != nullptr)
        canvas->forgetPanel (this);
}

void LayeredPanel::paint (juce::Graphics& g)
{
    if (! staticLayerInBackground)
        paintStaticLayer (g);
    paintLiveLayer (g);
}

void LayeredPanel::markStaticLayerStale()
{
    if (canvas != nullptr)
        canvas->markStaticLayersStale();
    repaint();
}
} // namespace temolan
