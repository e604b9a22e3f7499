#include "ui/editor/ModuleRack.h"

namespace temolan
{
namespace
{
constexpr int cardGap = 16;
constexpr int collapsedWidth = 46;
} // namespace

ModuleRack::ModuleRack() = default;

void ModuleRack::add (ModuleCard* card)
{
    cards.push_back (card);
    addAndMakeVisible (card);
}

void ModuleRack::layoutCards (bool)
{
    if (cards.empty() || getWidth() < 1)
        return;

    int collapsedCount = 0, preferredSum = 0;
    for (auto* card : cards)
    {
        if (card->collapsed)
            ++collapsedCount;
        else
            preferredSum += card->preferredWidth;
    }

    const int free = getWidth() - cardGap * ((int) cards.size() - 1) - collapsedWidth * collapsedCount;
    const double factor = preferredSum > 0 ? (double) free / preferredSum : 1.0;
    int lastOpen = -1;
    for (int i = 0; i < (int) cards.size(); ++i)
        if (! cards[(size_t) i]->collapsed)
            lastOpen = i;

    int x = 0, givenToOpen = 0;
    for (int i = 0; i < (int) cards.size(); ++i)
    {
        auto* card = cards[(size_t) i];
        int width = collapsedWidth;
        if (! card->collapsed)
            width = i == lastOpen ? free - givenToOpen : juce::roundToInt (card->preferredWidth * factor);
        if (! card->collapsed)
            givenToOpen += width;
        card->setBounds (x, 0, width, getHeight());
        x += width + cardGap;
    }
}

juce::String ModuleRack::getLayoutString() const
{
    juce::StringArray tokens;
    for (auto* card : cards)
        tokens.add (card->id + (card->collapsed ? ":0" : ":1"));
    return tokens.joinIntoString (",");
}

void ModuleRack::applyLayoutString (const juce::String& text)
{
    std::vector<ModuleCard*> ordered;
    for (const auto& token : juce::StringArray::fromTokens (text, ",", ""))
    {
        const auto id = token.upToFirstOccurrenceOf (":", false, false);
        for (auto* card : cards)
            if (card->id == id && std::find (ordered.begin(), ordered.end(), card) == ordered.end())
            {
                ordered.push_back (card);
                card->setCollapsed (! token.endsWith (":1"));
            }
    }
    for (auto* card : cards)
        if (std::find (ordered.begin(), ordered.end(), card) == ordered.end())
        {
            ordered.push_back (card);
            card->setCollapsed (true);
        }

    cards = ordered;
    if (std::none_of (cards.begin(), cards.end(), [] (ModuleCard* c) { return ! c->collapsed; }) && ! cards.empty())
        cards.front()->setCollapsed (false);
    layoutCards (false);
}

void ModuleRack::resized()
{
    layoutCards (false);
}
} // namespace temolan
