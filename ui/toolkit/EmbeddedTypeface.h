#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace temolan
{
/** A typeface read from TrueType or OpenType file data in memory that draws and measures
    exactly as juce::Typeface::createSystemTypefaceFor (data, size) does on Linux: the same
    outlines, advances, kerning pairs, ascent, family and style.

    JUCE's own typeface from memory borrows the FreeType library of JUCE's list of the
    system's fonts, and that list opens every font file of the system when first asked for:
    100 to 135 ms of the first editor in every host process. This typeface has a FreeType
    library of its own, so the list is never built for it.

    The data is read in place, never copied, so it must outlive the typeface, as the
    binary's embedded resources do. Data that is no font gives a typeface whose characters
    are all blank and take no room, never null. Glyphs are read on first use, under a lock
    of the typeface, so one typeface may serve several threads. */
juce::Typeface::Ptr makeEmbeddedTypeface (const void* data, size_t size);
} // namespace temolan
