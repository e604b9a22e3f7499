/*
 * A panel that lists the presets of a PresetManager and lets the user search, filter, load and
 * mark them as favourites. rebuildRows turns the manager's presets, the search text, the filter
 * and the open categories into rows: a flat vector of category headers and preset rows, each with
 * its y and height. The inner List, shown in a viewport, paints those rows and maps a click
 * through rowAt to clickRow, which loads a preset, toggles a favourite or opens a category. tick
 * polls the manager's current index and count and the settings' favourites, then repaints or
 * rebuilds when they have changed since the last call.
 */
#include "ui/editor/PresetBrowser.h"

#include "processor/FactoryPresets.h"
#include "processor/PresetManager.h"
#include "ui/toolkit/CustomLookAndFeel.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
namespace
{
    // Moves the edges half a pixel in so a 1 px stroke falls on whole pixels, and keeps the width
    // and height from going below zero.
    juce::Rectangle<float> insetByHalfPixel (juce::Rectangle<float> r)
    {
        return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                 juce::jmax (0.0f, r.getHeight() - 1.0f) };
    }

    const juce::Path& heartPath()
    {
        static const juce::Path path = juce::Drawable::parseSVGPath (
            "M7.5 12S1 8 1 4.3A3.2 3.2 0 0 1 7.5 3a3.2 3.2 0 0 1 6.5 1.3C14 8 7.5 12 7.5 12z");
        return path;
    }

    const juce::PathStrokeType& chevronStroke()
    {
        static const juce::PathStrokeType stroke (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        return stroke;
    }
} // namespace

PresetBrowser::PresetBrowser (PresetManager& manager)
    : presetManager (manager),
      closeButton (IconButton::collapsePanel, "Show or hide the preset panel", true),
      list (*this)
{
    // A zero password character shows the typed text as it is.
    searchBox.setPasswordCharacter (0);
    searchBox.setTextToShowWhenEmpty (tr ("Search presets..."), Palette::textDim);
    searchBox.setFont (getFont (11.0f, 400, 0.0f));
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchBox.setIndents (12, 8);
    searchBox.setTitle ("Search presets");
    // Each keystroke refilters the rows.
    searchBox.onTextChange = [this] { rebuildRows(); };
    addAndMakeVisible (searchBox);

    const std::pair<juce::TextButton*, const char*> segments[] = {
        { &allButton, "All" }, { &favouritesButton, "Favorites" }, { &userButton, "User" }
    };

    // The loop index is the filter value, in the order all, favourites, user that setFilter clamps
    // to and indexes its buttons by.
    for (int index = 0; index < 3; ++index)
    {
        auto& button = *segments[index].first;
        button.setButtonText (tr (segments[index].second));
        button.setRadioGroupId (1);
        button.setClickingTogglesState (true);
        button.getProperties().set ("segment", true);
        setAccent (button, Palette::amber);
        // Only a segment whose state is on sets the filter and rebuilds; every call repaints.
        button.onClick = [this, index, &button]
        {
            if (button.getToggleState())
            {
                filter = index;
                rebuildRows();
            }
            repaint();
        };
        addAndMakeVisible (button);
    }

    // All starts selected without a click message, so no rebuild runs here; the tick at the end of
    // the constructor does that.
    allButton.setToggleState (true, juce::dontSendNotification);

    saveAsButton.setButtonText (tr ("+ Save as..."));
    saveAsButton.getProperties().set ("plain", true);
    saveAsButton.getProperties().set ("size", 11.5);

    searchBox.setTooltip (tr ("Find a preset by name"));
    allButton.setTooltip (tr ("Every preset, by category"));
    favouritesButton.setTooltip (tr ("The presets you marked with the heart"));
    userButton.setTooltip (tr ("The presets you saved yourself"));
    saveAsButton.setTooltip (tr ("Save the current settings as a user preset"));

    saveAsButton.onClick = [this] { if (onSavePreset) onSavePreset(); };
    addAndMakeVisible (saveAsButton);

    closeButton.quiet = true;
    closeButton.onClick = [this] { if (onTogglePresetPanel) onTogglePresetPanel(); };
    addAndMakeVisible (closeButton);

    // The viewport does not own list, which is a member of the browser.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (8);
    // JUCE's viewport is a Tab stop of its own that draws no focus frame: Tab landed on nothing
    // a user could see, and only scrolled a list whose rows the keyboard cannot choose.
    viewport.setWantsKeyboardFocus (false);
    addAndMakeVisible (viewport);

    // tick compares against these values, so unless the manager reports exactly index -2 and count
    // -1, the call below rebuilds the rows and opens the current preset's category.
    shownIndex = -2;
    shownCount = -1;
    tick();
}

PresetBrowser::~PresetBrowser() = default;

//==============================================================================
void PresetBrowser::setFilter (int newFilter)
{
    // Out-of-range values are clamped: 7 selects the user filter and -1 selects all.
    filter = juce::jlimit ((int) all, (int) user, newFilter);

    juce::TextButton* buttons[] = { &allButton, &favouritesButton, &userButton };
    // dontSendNotification keeps the segment's onClick from running; the rows are rebuilt directly
    // below.
    buttons[filter]->setToggleState (true, juce::dontSendNotification);

    rebuildRows();
}

void PresetBrowser::tick()
{
    // A heart toggled anywhere (the header bar's included) shows here at once.
    if (settings->favourites != shownFavourites)
    {
        shownFavourites = settings->favourites;
        list.repaint();
    }

    const int index = presetManager.getCurrentIndex();
    const int count = presetManager.getNumPresets();

    if (index == shownIndex && count == shownCount)
        return;

    shownIndex = index;
    shownCount = count;

    PresetEntry entry;
    // A newly current preset opens its category, so its row shows in the grouped view. Categories
    // opened this way stay open.
    if (presetManager.getPreset (index, entry))
        openCategories.insert (entry.category);

    rebuildRows();
}

void PresetBrowser::rebuildRows()
{
    rows.clear();

    const auto entries = presetManager.getPresets();
    const auto query = searchBox.getText().trim();

    const auto addPresetRow = [this] (int entryIndex)
    {
        Row row;
        row.entryIndex = entryIndex;
        rows.push_back (row);
    };

    // A search or any filter other than all gives a flat list in the manager's order; otherwise
    // the presets are grouped under headers.
    if (query.isNotEmpty() || filter != all)
    {
        for (int i = 0; i < (int) entries.size(); ++i)
        {
            const auto& entry = entries[(size_t) i];

            // The name is matched as a case-insensitive substring.
            if (query.isNotEmpty() && ! entry.name.containsIgnoreCase (query))
                continue;
            if (filter == favourites && ! settings->favourites.contains (entry.name))
                continue;
            if (filter == user && entry.isFactory)
                continue;

            addPresetRow (i);
        }
    }
    else
    {
        std::vector<int> members;

        // Categories follow getPresetCategoryNames, and an empty category gets no header. A preset
        // whose category is not in that list shows only in the flat view.
        for (const auto& category : getPresetCategoryNames())
        {
            members.clear();

            for (int i = 0; i < (int) entries.size(); ++i)
                if (entries[(size_t) i].category == category)
                    members.push_back (i);

            if (members.empty())
                continue;

            Row header;
            header.text = category;
            header.open = openCategories.count (category) > 0;
            header.count = (int) members.size();
            // Only the first header gets first, which the list paints with the accent dot.
            header.first = rows.empty();
            rows.push_back (header);

            // A closed category keeps its header and count but shows no preset rows.
            if (header.open)
                for (auto i : members)
                    addPresetRow (i);
        }
    }

    int y = 0;

    for (auto& row : rows)
    {
        row.y = y;
        row.height = row.isHeader() ? headerHeight : presetRowHeight;
        y += row.height;
    }

    const int viewHeight = viewport.getHeight();
    // When the rows overflow the view, the list is 10 px narrower to leave room for the 8 px
    // scroll bar. Its height is at least the view's, so the list always fills the view.
    const int scrollBarRoom = y > viewHeight ? 10 : 0;
    list.setSize (juce::jmax (0, viewport.getWidth() - scrollBarRoom), juce::jmax (y, viewHeight));
    list.repaint();
}

void PresetBrowser::clickRow (int rowIndex, int x)
{
    if (! juce::isPositiveAndBelow (rowIndex, (int) rows.size()))
        return;

    // A copy, so it stays valid after rebuildRows below clears rows.
    const auto row = rows[(size_t) rowIndex];

    if (row.isHeader())
    {
        if (row.open)
            openCategories.erase (row.text);
        else
            openCategories.insert (row.text);

        rebuildRows();
    }
    else if (x < list.getWidth() - heartZoneWidth)
    {
        // Presses left of the rightmost heartZoneWidth pixels load the preset; presses inside that
        // zone toggle its favourite.
        presetManager.loadPreset (row.entryIndex);
    }
    else
    {
        const auto name = presetManager.getPresetName (row.entryIndex);

        // A preset without a name is never made a favourite.
        if (name.isNotEmpty())
            settings->toggleFavourite (name);

        // Rebuilt so that, under the favourites filter, the preset leaves or joins the list at
        // once.
        rebuildRows();
    }
}

//==============================================================================
void PresetBrowser::paint (juce::Graphics& g)
{
    const int width = getWidth();

    g.setColour (Palette::textDim);
    // The title starts 16 px in and ends 40 px from the right edge, clear of the close button at
    // width − 33.
    drawTextLine (g, tr ("PRESETS"), getFont (11.0f, 600, 0.22f), 16.0f, 16.0f, (float) (width - 56),
                  juce::Justification::centredLeft);

    // The search box draws no background or outline of its own, so its rounded plate is drawn here
    // behind it.
    const auto searchPlate = insetByHalfPixel (searchBox.getBounds().toFloat());
    g.setColour (Palette::well);
    g.fillRoundedRectangle (searchPlate, 12.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (searchPlate, 12.0f, 1.0f);

    // The track spans the All and User segments, or whichever of them has bounds, and is drawn 3
    // px around them.
    auto track = allButton.getBounds();
    if (track.isEmpty())
        track = userButton.getBounds();
    else if (! userButton.getBounds().isEmpty())
        track = track.getUnion (userButton.getBounds());

    const auto trackPlate = insetByHalfPixel (track.expanded (3).toFloat());
    const float radius = trackPlate.getHeight() * 0.5f;
    g.setColour (Palette::well);
    g.fillRoundedRectangle (trackPlate, radius);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (trackPlate, radius, 1.0f);
}

void PresetBrowser::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    // The close button is 24 px square, 9 px from the top and the right edge.
    closeButton.setBounds (width - 33, 9, 24, 24);
    searchBox.setBounds (14, 42, juce::jmax (0, width - 28), 32);

    // Three segments with 2 px gaps over the row; the last one takes what division leaves.
    int left = juce::jmax (0, width - 34);
    // Example: width 280 leaves 246, which gives segments of 80, gaps of 2, and 82 for User. take
    // never hands out more than is left, so at width 36 every segment is 0 wide.
    const int segment = juce::jmax (0, (left - 4) / 3);
    const auto take = [&left] (int wanted) { const int w = juce::jmin (wanted, left); left -= w; return w; };
    const int a = take (segment);
    const int gap1 = take (2);
    const int b = take (segment);
    const int gap2 = take (2);

    allButton.setBounds (17, 87, a, 24);
    favouritesButton.setBounds (17 + a + gap1, 87, b, 24);
    userButton.setBounds (17 + a + gap1 + b + gap2, 87, left, 24);

    saveAsButton.setBounds (14, height - 46, juce::jmax (0, width - 28), 32);
    // The viewport runs from y 124 down to 10 px above the save button.
    viewport.setBounds (14, 124, juce::jmax (0, width - 28), juce::jmax (0, saveAsButton.getY() - 134));

    // The list's size depends on the viewport's, so the rows are rebuilt after every resize.
    rebuildRows();
}

//==============================================================================
PresetBrowser::List::List (PresetBrowser& browser) : owner (browser)
{
    setTitle ("Presets");
}

// A linear scan over the row bands; a y outside every band gives -1.
int PresetBrowser::List::rowAt (int y) const
{
    const auto& rows = owner.rows;

    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].y <= y && y < rows[(size_t) i].y + rows[(size_t) i].height)
            return i;

    return -1;
}

void PresetBrowser::List::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);

    // Repaints only when the hovered row changes.
    if (row != hoverRow)
    {
        hoverRow = row;
        repaint();
    }
}

void PresetBrowser::List::mouseExit (const juce::MouseEvent&)
{
    hoverRow = -1;
    repaint();
}

void PresetBrowser::List::mouseUp (const juce::MouseEvent& e)
{
    // JUCE also flags a press held longer than 300 ms as dragged; only a real movement
    // turns the click into a drag that does nothing.
    if (e.mouseWasDraggedSinceMouseDown() && e.getDistanceFromDragStart() > 0)
        return;

    const int row = rowAt (e.y);

    if (row >= 0)
        owner.clickRow (row, e.x);
}

void PresetBrowser::List::paint (juce::Graphics& g)
{
    // Presets are fetched anew on each paint. Rows name entries by index, and the check further
    // down keeps each index within this list.
    const auto entries = owner.presetManager.getPresets();
    const auto& favourites = owner.settings->favourites;
    const int current = owner.presetManager.getCurrentIndex();
    const auto clip = g.getClipBounds();
    const int width = getWidth();
    const float w = (float) width;

    for (int i = 0; i < (int) owner.rows.size(); ++i)
    {
        const auto& row = owner.rows[(size_t) i];

        // Rows outside the clip are skipped.
        if (! clip.intersects (juce::Rectangle<int> (0, row.y, width, row.height)))
            continue;

        const float y = (float) row.y;
        const float h = (float) row.height;
        const float middle = y + h * 0.5f;
        const bool header = row.isHeader();
        const bool hovered = i == hoverRow;
        // Only a preset row whose index is the manager's current one is selected; the selected
        // plate takes precedence over the hover plate.
        const bool selected = ! header && row.entryIndex == current;

        const auto plate = juce::Rectangle<float> (0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

        if (selected)
        {
            g.setColour (Palette::amber.withAlpha ((juce::uint8) 0x29));
            g.fillRoundedRectangle (plate, 9.0f);
            g.setColour (Palette::amber.withAlpha ((juce::uint8) 0x66));
            g.drawRoundedRectangle (plate, 9.0f, 1.0f);
        }
        else if (hovered)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
            g.fillRoundedRectangle (plate, 9.0f);
        }

        if (header)
        {
            // The first header's dot uses the accent colour, every other header's dot is amber.
            g.setColour (row.first ? Palette::accent : Palette::amber.withAlpha ((juce::uint8) 0xd9));
            g.fillEllipse (5.0f, middle - 3.0f, 7.0f, 7.0f);

            g.setColour (Palette::text);
            g.setFont (getFont (11.5f, row.open ? 600 : 400, 0.0f));
            drawText (g, tr (row.text), juce::Rectangle<float> (22.0f, y, juce::jmax (0.0f, w - 22.0f - 40.0f), h),
                        juce::Justification::centredLeft, true);

            g.setColour (Palette::textDim);
            g.setFont (getFont (9.5f, 400, 0.0f));
            // The count ends 26 px from the right, leaving room for the chevron centred at w − 11.
            drawText (g, juce::String (row.count), juce::Rectangle<float> (0.0f, y, juce::jmax (0.0f, w - 26.0f), h),
                        juce::Justification::centredRight, false);

            const float cx = w - 11.0f;
            juce::Path chevron;
            // Open categories get a downward chevron and closed ones a right-pointing one.
            if (row.open)
            {
                chevron.startNewSubPath (cx - 4.0f, middle - 2.0f);
                chevron.lineTo (cx, middle + 2.0f);
                chevron.lineTo (cx + 4.0f, middle - 2.0f);
            }
            else
            {
                chevron.startNewSubPath (cx - 2.0f, middle - 4.0f);
                chevron.lineTo (cx + 2.0f, middle);
                chevron.lineTo (cx - 2.0f, middle + 4.0f);
            }
            g.strokePath (chevron, chevronStroke());
            continue;
        }

        if (! juce::isPositiveAndBelow (row.entryIndex, (int) entries.size()))
            continue;

        const auto& name = entries[(size_t) row.entryIndex].name;
        const bool favourite = favourites.contains (name);

        g.setColour (selected ? Palette::amberLight : (hovered ? Palette::text : Palette::textDim));
        g.setFont (getFont (11.0f, selected ? 600 : 400, 0.0f));
        // Names stop 26 px short of the right edge to leave room for the heart.
        drawText (g, name, juce::Rectangle<float> (22.0f, y, juce::jmax (0.0f, w - 22.0f - 26.0f), h),
                    juce::Justification::centredLeft, true);

        // The heart shows for favourites and for the selected or hovered row. Only a favourite's
        // heart is filled, and a non-favourite's outline is amber only when it is selected.
        if (favourite || selected || hovered)
        {
            auto heart = heartPath();
            heart.applyTransform (juce::AffineTransform::scale (0.8f).translated (w - 20.0f, middle - 5.2f));
            g.setColour (selected || favourite ? Palette::amberLight : Palette::textDim);
            if (favourite)
                g.fillPath (heart);
            g.strokePath (heart, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
}
} // namespace temolan
