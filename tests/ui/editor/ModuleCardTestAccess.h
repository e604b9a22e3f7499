#pragma once

#include "ui/editor/ModuleCard.h"

namespace temolan
{
/** A module card's header button and state, which tests click and read. */
struct ModuleCardTestAccess
{
    explicit ModuleCardTestAccess (ModuleCard& c)
        : collapseButton (c.collapseButton), summary (c.summary), dragging (c.dragging)
    {
    }

    IconButton& collapseButton;
    juce::String& summary;
    bool& dragging;
};
} // namespace temolan
