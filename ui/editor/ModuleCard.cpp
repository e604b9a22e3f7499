#include "ui/editor/ModuleCard.h"

#include "ui/toolkit/Palette.h"

namespace temolan
{
ModuleCard::ModuleCard (const juce::String& cardId, const juce::String& cardTitle, juce::Colour cardAccent,
                        int preferredCardWidth, bool usePlusMinusGlyphs)
    : id (cardId), title (cardTitle), accent (cardAccent), preferredWidth (preferredCardWidth),
      plusMinusGlyphs (usePlusMinusGlyphs)
{
    setTitle (title);
    content.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (content);
}

void ModuleCard::setCollapsed (bool shouldBeCollapsed)
{
    collapsed = shouldBeCollapsed;
    content.setVisible (! collapsed);
    resized();
    repaint();
}

void ModuleCard::setSummary (const juce::String& text)
{
    if (text == summary)
        return;
    summary = text;
    if (collapsed)
        repaint();
}

void ModuleCard::paint (juce::Graphics& g)
{
    if (onPaintCard)
        onPaintCard (g, *this, dragging);
    else
    {
        g.setColour (Palette::panel);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 22.0f);
    }
}

void ModuleCard::resized()
{
    content.setBounds (getLocalBounds());
    if (! collapsed && onLayoutContent)
        onLayoutContent (getLocalBounds());
}
} // namespace temolan
