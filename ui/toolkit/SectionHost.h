#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace temolan
{
/** Paints the printed furniture of a surface behind its children: section caption
    strips, small labels, notes, legends and rules. Its owner fills the five lists and
    places real components on top; every text goes through tr when painted. */
class SectionHost : public juce::Component
{
public:
    struct Section
    {
        int x = 0, y = 0, width = 0, height = 0;
        juce::String title;
        juce::Colour accent;
        juce::String hint;
        juce::Colour hintColour;  // transparent means the dim text colour
        int rightInset = 0;
        juce::String status;
        juce::Colour statusColour;

        // Refreshed by every paint.
        float textStart = 0.0f;
        juce::String shownHint;
        juce::String measuredText;
        float measuredHeight = 0.0f; // of the font the text was measured in
        bool narrow = false;
    };

    struct Label
    {
        int x = 0, y = 0, width = 0, height = 0;
        juce::String text;
        bool bold = false;
        bool tight = false;
    };

    struct Note
    {
        int x = 0, y = 0, width = 0, height = 0;
        juce::String text;
    };

    struct LegendItem
    {
        juce::String text;
        juce::Colour colour;
        bool line = false;
    };

    struct Legend
    {
        int x = 0;  // right edge
        int y = 0;
        std::vector<LegendItem> items;
    };

    SectionHost() = default;

    void paint (juce::Graphics& g) override;

    std::vector<Section> sections;
    std::vector<Label> labels;
    std::vector<Note> notes;
    std::vector<Legend> legends;
    std::vector<juce::Rectangle<int>> rules;

private:
    bool clipTouchesFurniture (juce::Graphics& g) const;
    static juce::Rectangle<int> labelBox (const Label& label);
    static juce::Rectangle<int> noteBox (const Note& note);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionHost)
};

/** " - " in a shown text becomes a middle dot between blanks. */
juce::String withMiddleDots (const juce::String& text);
} // namespace temolan
