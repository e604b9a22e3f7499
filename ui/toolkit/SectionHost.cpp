/*
 * Paints the caption strips, labels, notes, legends and rules that a SectionHost's owner lists,
 * testing boxes against the clip so that repaints of unrelated children cost little. paint first
 * asks clipTouchesFurniture whether any box is reached at all, then draws each kind of item in
 * turn, skipping items whose own box misses the clip. Each Section's textStart, shownHint and
 * measured fields are written during paint and read by its last pass, so the title pass must run
 * before the hint and status pass.
 */
#include "ui/toolkit/SectionHost.h"

#include "ui/toolkit/DevicePixels.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
juce::String withMiddleDots (const juce::String& text)
{
    return text.replace (" - ", juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));
}

namespace
{
/** Whether the clip reaches the box. Under the canvas's scaling JUCE's clipRegionIntersects
    compares with the clip's bounding box, which spans every area of a repaint: a meter and
    a panel far apart would reach every caption between them. */
bool clipReaches (juce::Graphics& g, juce::Rectangle<int> box)
{
    // A cheap bounding-box test comes first. Only when it passes is the clip actually reduced,
    // inside a saved state that restores the caller's clip, to see whether any real area remains.
    if (! g.clipRegionIntersects (box))
        return false;
    juce::Graphics::ScopedSaveState saved (g);
    return g.reduceClipRegion (box);
}
} // namespace

juce::Rectangle<int> SectionHost::labelBox (const Label& label)
{
    return { label.x, label.y - 2, label.width, label.height + 4 };
}

juce::Rectangle<int> SectionHost::noteBox (const Note& note)
{
    // Allows 14 units per line plus one spare line, so a two-line note gets a height of 42.
    return { note.x, note.y - 2, note.width, 14 * (juce::StringArray::fromLines (tr (note.text)).size() + 1) };
}

bool SectionHost::clipTouchesFurniture (juce::Graphics& g) const
{
    // Generous boxes around everything paint draws: a caption strip's dot, title and hint
    // end 34 units below its top; a legend runs leftwards from its right edge.
    for (const auto& section : sections)
        if (clipReaches (g, { section.x, section.y, section.width, 36 }))
            return true;
    for (const auto& label : labels)
        if (clipReaches (g, labelBox (label)))
            return true;
    for (const auto& note : notes)
        if (clipReaches (g, noteBox (note)))
            return true;
    for (const auto& legend : legends)
        if (clipReaches (g, { 0, legend.y - 4, legend.x + 4, 24 }))
            return true;
    for (const auto& rule : rules)
        if (clipReaches (g, rule))
            return true;
    return false;
}

void SectionHost::paint (juce::Graphics& g)
{
    // Most repaints are of a panel alone, which none of the printed furniture reaches; of the
    // rest (a meter inside a caption strip's box, say) each item is drawn only where its own
    // box meets the clip.
    if (! clipTouchesFurniture (g))
        return;

    const auto captionFont = legibleFont (g, getFont (11.0f, 600, 0.22f));
    // hF, the caption font's height, also centres the dot and sets the height of the hint row in
    // the last pass.
    const float hF = captionFont.getHeight();

    for (auto& section : sections)
    {
        const float cx = (float) section.x + 18.0f;
        // shownHint and textStart are refreshed for every section, even those whose title is
        // skipped below, because the hint pass reads both.
        section.shownHint = withMiddleDots (tr (section.hint));

        if (section.title.isNotEmpty())
        {
            const auto title = tr (section.title.toUpperCase());
            // The hint starts 10 units past the title's end, and the title itself starts 16 units
            // right of cx.
            section.textStart = cx + 16.0f + captionFont.getStringWidthFloat (title) + 10.0f;

            // The dot's halo and the title end before the hint starts.
            if (! clipReaches (g, { section.x, section.y, (int) std::ceil (section.textStart) - section.x, 36 }))
                continue;

            drawGlowDot (g, { cx + 3.5f, (float) section.y + 16.0f + hF / 2.0f + 0.5f }, 7.0f, section.accent, 1.0f);

            g.setColour (Palette::text);
            g.setFont (captionFont);
            drawText (g, title,
                        juce::Rectangle<float> (cx + 16.0f, (float) section.y + 16.0f,
                                                (float) (section.x + section.width) - cx - 16.0f, hF),
                        juce::Justification::centredLeft, false);
        }
        else
        {
            section.textStart = cx;
        }
    }

    for (const auto& label : labels)
    {
        if (! clipReaches (g, labelBox (label)))
            continue;
        g.setFont (getFont (9.5f, label.bold ? 600 : 400, label.tight ? 0.04f : 0.14f));
        g.setColour (label.bold ? juce::Colour (0xffaebcd6u) : Palette::textDim);
        drawText (g, withMiddleDots (tr (label.text)),
                    juce::Rectangle<int> (label.x, label.y, label.width, label.height),
                    juce::Justification::centredLeft, true);
    }

    const auto noteFont = legibleFont (g, getFont (10.0f, 400, 0.0f));
    const auto smallNoteFont = legibleFont (g, getFont (9.0f, 400, 0.0f));
    for (const auto& note : notes)
    {
        if (! clipReaches (g, noteBox (note)))
            continue;
        float lineTop = (float) note.y;
        for (const auto& line : juce::StringArray::fromLines (tr (note.text)))
        {
            // A line wider than the note falls back to the 9-point font, while lines still advance
            // by a fixed 14 units.
            const auto& font = noteFont.getStringWidthFloat (line) > (float) note.width ? smallNoteFont : noteFont;
            g.setFont (font);
            g.setColour (Palette::textDim);
            drawText (g, line, juce::Rectangle<float> ((float) note.x, lineTop, (float) note.width, font.getHeight()),
                        juce::Justification::centredLeft, false);
            lineTop += 14.0f;
        }
    }

    const auto legendFont = legibleFont (g, getFont (9.5f, 400, 0.0f));
    const float hG = legendFont.getHeight();
    for (const auto& legend : legends)
    {
        // The legend runs leftwards from its right edge: only its own extent is tested.
        float extent = 0.0f;
        for (const auto& item : legend.items)
            extent += legendFont.getStringWidthFloat (tr (item.text)) + (item.line ? 17.0f : 14.0f) + 14.0f;
        if (! clipReaches (g, { legend.x - (int) std::ceil (extent) - 4, legend.y - 4, (int) std::ceil (extent) + 8,
                                (int) std::ceil (hG) + 8 }))
            continue;

        const float mid = (float) legend.y + hG / 2.0f;
        float u = (float) legend.x;

        // Items are placed from the right edge leftwards, last item first, so they read in list
        // order from left to right.
        for (auto item = legend.items.rbegin(); item != legend.items.rend(); ++item)
        {
            const auto text = tr (item->text);
            const float w = legendFont.getStringWidthFloat (text);
            u -= w;
            g.setFont (legendFont);
            g.setColour (Palette::textDim);
            drawText (g, text, juce::Rectangle<float> (u, (float) legend.y, w + 2.0f, hG),
                        juce::Justification::centredLeft, false);

            g.setColour (item->colour);
            if (item->line)
            {
                u -= 17.0f;
                g.fillRect (juce::Rectangle<float> (u, mid, 12.0f, 2.0f));
            }
            else
            {
                u -= 14.0f;
                g.fillRoundedRectangle (juce::Rectangle<float> (u, mid - 4.0f, 9.0f, 9.0f), 2.0f);
            }

            u -= 14.0f;
        }
    }

    g.setColour (Palette::hairline);
    for (const auto& rule : rules)
        fillOnWholePixels (g, *this, rule);

    for (auto& section : sections)
    {
        const bool isStatus = section.status.isNotEmpty();
        // A non-empty status is drawn in place of the hint, in the same spot.
        const auto& text = isStatus ? section.status : section.shownHint;
        if (text.isEmpty())
            continue;

        const int weight = isStatus ? 600 : 400;
        // Room runs from textStart to the section's right edge, less its inset and 8 units. It
        // goes negative when the title is long, so it is clamped to zero where it is used.
        const float room = (float) (section.x + section.width - section.rightInset) - section.textStart - 8.0f;
        const int textLeft = (int) std::floor (section.textStart) - 1;
        if (! clipReaches (g, { textLeft, section.y, (int) std::ceil (section.textStart + std::max (room, 0.0f)) + 2 - textLeft, 36 }))
            continue;

        const auto wide = legibleFont (g, getFont (9.0f, weight, 0.14f));
        // Whether the text fits at wide tracking is measured again only when the text or the font
        // height changes. Otherwise narrow keeps its last answer, which selects 0.02 tracking
        // instead of 0.14.
        if (text != section.measuredText || wide.getHeight() != section.measuredHeight)
        {
            section.measuredText = text;
            section.measuredHeight = wide.getHeight();
            section.narrow = room < wide.getStringWidthFloat (text);
        }

        if (isStatus)
            g.setColour (section.statusColour);
        else
            g.setColour (section.hintColour.getAlpha() == 0 ? Palette::textDim : section.hintColour);

        g.setFont (getFont (9.0f, weight, section.narrow ? 0.02f : 0.14f));
        drawText (g, text,
                    juce::Rectangle<float> (section.textStart, (float) section.y + 16.5f, std::max (room, 0.0f), hF),
                    juce::Justification::centredLeft, true);
    }
}
} // namespace temolan
