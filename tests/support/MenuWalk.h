/*
 * Flattens a juce::PopupMenu into MenuLine records that tests can compare. Each record copies an
 * item's text, ID and flags, and nesting is kept as a tree.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace temolan::test
{
/** One entry of a menu as a flat record, sub-menus walked in place. */
struct MenuLine
{
    juce::String text;
    int id = 0;
    bool enabled = true, ticked = false, header = false, separator = false;
    std::vector<MenuLine> subMenu;
};

inline std::vector<MenuLine> walk (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuLine line { item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator, {} };
        // Sub-menus are walked recursively; an item without one keeps an empty subMenu.
        if (item.subMenu != nullptr)
            line.subMenu = walk (*item.subMenu);
        lines.push_back (std::move (line));
    }
    return lines;
}
} // namespace temolan::test
