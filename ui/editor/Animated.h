#pragma once

namespace temolan
{
/** A component that the editor's 33 ms timer drives. tick reads the component's sources
    and decides by itself whether, and where, to repaint. A display panel with a static layer
    is a LayeredPanel. */
struct Animated
{
    virtual ~Animated() = default;
    virtual void tick() = 0;
};
} // namespace temolan
