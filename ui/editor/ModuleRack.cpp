/*
 * Lays out ModuleCards in one row that shares the rack's width, and animates them to new places.
 * cards holds the left-to-right order; openOrder holds the open cards from least to most recently
 * opened, so layoutCards collapses the oldest when the open cards do not fit. Cards report
 * collapse toggles and drags through the callbacks that add installs, and each change is followed
 * by an animated layout and a call to onLayoutChanged. place queues CardAnimation entries that
 * advanceAnimations steps by tickClockMs time while a 60 Hz timer runs. getLayoutString and
 * applyLayoutString save and restore the order and the open states.
 */
#include "ui/editor/ModuleRack.h"

#include "ui/editor/TickClock.h"

#include <algorithm>

namespace temolan
{
namespace
{
// The easing of JUCE's component animator for a start speed of 1 and an end speed of
// 0.1: fast away, slow into place. t and the result run from 0 to 1.
double easedDistance (double t)
{
    // With these speeds norm is 4 / 3.1, so s equals m and the first half is linear at about 1.29
    // (0.645 at t = 0.5). The second half slows from there to a tenth of that speed, and t = 1
    // gives 0.75 m + 0.25 e = 1 exactly.
    const double startSpeed = 1.0, endSpeed = 0.1;
    const double norm = 4.0 / (startSpeed + endSpeed + 2.0);
    const double s = startSpeed * norm, m = norm, e = endSpeed * norm;
    if (t < 0.5)
        return t * (s + t * (m - s));
    return 0.5 * (s + 0.5 * (m - s)) + (t - 0.5) * (m + (t - 0.5) * (e - m));
}

// Rounds to the nearest pixel: from 0 to 200 at d = 0.645 gives 129.
int lerp (int from, int to, double d)
{
    return juce::roundToInt ((double) from + (double) (to - from) * d);
}

template <typename T>
void removeFrom (std::vector<T>& list, const T& item)
{
    list.erase (std::remove (list.begin(), list.end(), item), list.end());
}
} // namespace

ModuleRack::ModuleRack() = default;

ModuleRack::~ModuleRack()
{
    stopTimer();
}

void ModuleRack::add (ModuleCard* card)
{
    cards.push_back (card);
    // An open card counts as opened now; without this the first collapse of a fresh
    // rack finds no other open card and reopens the one just collapsed.
    if (! card->isCollapsed())
        openOrder.push_back (card);

    addAndMakeVisible (card);
    card->onCollapseToggle = [this, card] { toggleCollapsed (card); };
    card->onDrag = [this, card] (int offset) { moveCard (card, offset); };
    card->onDragEnd = [this] { finishDrag(); };
}

void ModuleRack::toggleCollapsed (ModuleCard* card)
{
    const bool wasCollapsed = card->isCollapsed();
    card->setCollapsed (! wasCollapsed);
    // The card is taken out first and pushed back only when it opened, so a freshly opened card
    // becomes the newest in openOrder and is the last to be collapsed for room.
    removeFrom (openOrder, card);
    if (wasCollapsed)
        openOrder.push_back (card);

    layoutCards (true);
    if (onLayoutChanged)
        onLayoutChanged();
}

void ModuleRack::finishDrag()
{
    // Clearing draggedCard before the layout lets layoutCards animate the released card into its
    // slot.
    draggedCard = nullptr;
    layoutCards (true);
    if (onLayoutChanged)
        onLayoutChanged();
}

int ModuleRack::requiredWidth() const
{
    // Open cards count at their preferred width and collapsed ones at collapsedWidth, plus one gap
    // between each neighbouring pair; no cards give 0.
    int width = gap * juce::jmax (0, (int) cards.size() - 1);
    for (auto* card : cards)
        width += card->isCollapsed() ? collapsedWidth : card->preferredWidth;
    return width;
}

std::vector<juce::Rectangle<int>> ModuleRack::computeCardBounds() const
{
    int collapsedCount = 0, preferredSum = 0, lastOpen = -1;
    for (size_t i = 0; i < cards.size(); ++i)
    {
        if (cards[i]->isCollapsed())
            ++collapsedCount;
        else
        {
            preferredSum += cards[i]->preferredWidth;
            lastOpen = (int) i;
        }
    }

    // free is the width left for open cards. Example: free 500 for two open cards preferring 301
    // and 299 gives a factor of 500 / 600, so the first gets round (250.8) = 251 and the last gets
    // 500 − 251 = 249.
    const int free = getWidth() - gap * juce::jmax (0, (int) cards.size() - 1) - collapsedWidth * collapsedCount;
    const double factor = preferredSum == 0 ? 1.0 : (double) free / (double) preferredSum;

    std::vector<juce::Rectangle<int>> bounds;
    int x = 0, givenToOpen = 0;
    for (size_t i = 0; i < cards.size(); ++i)
    {
        int width = collapsedWidth;
        if (! cards[i]->isCollapsed())
        {
            // The last open card takes what rounding left over, so the row ends flush.
            width = (int) i == lastOpen ? free - givenToOpen
                                        : juce::roundToInt (cards[i]->preferredWidth * factor);
            givenToOpen += width;
        }
        bounds.push_back ({ x, 0, width, getHeight() });
        x += width + gap;
    }
    return bounds;
}

void ModuleRack::layoutCards (bool animate)
{
    if (cards.empty() || getWidth() < 1)
        return;

    // With no card open, the leftmost card is opened.
    if (openOrder.empty())
    {
        cards.front()->setCollapsed (false);
        openOrder.push_back (cards.front());
    }

    // The oldest-opened card collapses first, one at a time until the row fits; the last open card
    // stays open even when the row is still too wide.
    while (openOrder.size() >= 2 && requiredWidth() > getWidth())
    {
        openOrder.front()->setCollapsed (true);
        openOrder.erase (openOrder.begin());
    }

    const auto bounds = computeCardBounds();
    // The dragged card is skipped so it stays under the pointer while the others move around it.
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i] != draggedCard)
            place (cards[i], bounds[i], animate);
}

void ModuleRack::place (ModuleCard* card, juce::Rectangle<int> target, bool animate)
{
    // Without animation, any running animation of the card is dropped, or it would later pull the
    // card back to an old target.
    if (! animate)
    {
        stopAnimating (card);
        card->setBounds (target);
        return;
    }

    // A card that is already animating keeps its animation when the target is unchanged; a new
    // target restarts it from the card's current bounds, so the card never jumps.
    for (auto& animation : animations)
        if (animation.card == card)
        {
            if (animation.target != target)
                animation = { card, card->getBounds(), target, tickClockMs() };
            return;
        }

    if (card->getBounds() == target)
        return;

    animations.push_back ({ card, card->getBounds(), target, tickClockMs() });
    if (! isTimerRunning())
        startTimerHz (60);
}

void ModuleRack::stopAnimating (ModuleCard* card)
{
    animations.erase (std::remove_if (animations.begin(), animations.end(),
                                      [card] (const CardAnimation& a) { return a.card == card; }),
                      animations.end());
}

void ModuleRack::advanceAnimations()
{
    const double now = tickClockMs();
    for (auto it = animations.begin(); it != animations.end();)
    {
        // getComponent gives null for a card deleted since it was queued, and that entry is
        // dropped.
        auto* card = it->card.getComponent();
        const double t = (now - it->startMs) / animationMs;
        if (card == nullptr)
        {
            it = animations.erase (it);
            continue;
        }
        if (t >= 1.0)
        {
            card->setBounds (it->target);
            it = animations.erase (it);
            continue;
        }

        const double d = easedDistance (juce::jmax (0.0, t));
        card->setBounds (lerp (it->start.getX(), it->target.getX(), d), lerp (it->start.getY(), it->target.getY(), d),
                         lerp (it->start.getWidth(), it->target.getWidth(), d),
                         lerp (it->start.getHeight(), it->target.getHeight(), d));
        ++it;
    }

    if (animations.empty())
        stopTimer();
}

void ModuleRack::moveCard (ModuleCard* card, int offset)
{
    // The first call of a drag records where the card began; every later offset is measured from
    // that x, not from the previous call.
    if (card != draggedCard)
    {
        draggedCard = card;
        stopAnimating (card);
        dragStartX = card->getX();
    }

    int newX = dragStartX + offset;
    newX = newX < 0 ? 0 : juce::jmin (newX, getWidth() - card->getWidth());
    card->setBounds (newX, 0, card->getWidth(), card->getHeight());

    const int centre = newX + card->getWidth() / 2;
    auto centreOf = [] (const ModuleCard* c) { return c->getX() + c->getWidth() / 2; };
    auto i = (size_t) std::distance (cards.begin(), std::find (cards.begin(), cards.end(), card));
    if (i >= cards.size())
        return;

    bool swapped = false;
    // The card swaps past each neighbour whose centre its own centre has crossed. Example: moving
    // right with its centre at 450, it passes a neighbour centred at 400. Neighbours are judged
    // where they stand now, including mid-animation.
    while (i + 1 < cards.size() && centreOf (cards[i + 1]) < centre)
    {
        std::swap (cards[i], cards[i + 1]);
        ++i;
        swapped = true;
    }
    while (i > 0 && centreOf (cards[i - 1]) > centre)
    {
        std::swap (cards[i], cards[i - 1]);
        --i;
        swapped = true;
    }

    if (swapped)
        layoutCards (true);
}

juce::String ModuleRack::getLayoutString() const
{
    juce::StringArray tokens;
    // Example: "osc:1,filter:0" for an open osc card followed by a collapsed filter card.
    for (auto* card : cards)
        tokens.add (card->id + (card->isCollapsed() ? ":0" : ":1"));
    return tokens.joinIntoString (",");
}

void ModuleRack::applyLayoutString (const juce::String& text)
{
    openOrder.clear();
    std::vector<ModuleCard*> newOrder;
    auto placed = [&newOrder] (ModuleCard* c) { return std::find (newOrder.begin(), newOrder.end(), c) != newOrder.end(); };

    // Each token places the first unplaced card with its id; a repeated or unknown id adds
    // nothing, and only a token ending in ":1" opens the card. openOrder follows the string, so
    // the leftmost open card counts as the oldest.
    for (const auto& token : juce::StringArray::fromTokens (text, ",", ""))
    {
        const auto tokenId = token.containsChar (':') ? token.upToFirstOccurrenceOf (":", false, false) : token;
        for (auto* card : cards)
        {
            if (card->id != tokenId || placed (card))
                continue;
            const bool open = token.endsWith (":1");
            card->setCollapsed (! open);
            newOrder.push_back (card);
            if (open)
                openOrder.push_back (card);
        }
    }

    // Cards the text does not name go to the end, collapsed, in their previous order. Empty text
    // collapses them all, after which layoutCards opens the first.
    for (auto* card : cards)
        if (! placed (card))
        {
            card->setCollapsed (true);
            newOrder.push_back (card);
        }

    cards = newOrder;
    layoutCards (false);
}

void ModuleRack::resized()
{
    layoutCards (false);
}
} // namespace temolan
