#pragma once

#include "ui/editor/PresetBrowser.h"

namespace temolan
{
/** The preset browser's children, which tests type into, click, measure and probe in pictures. */
struct PresetBrowserTestAccess
{
    explicit PresetBrowserTestAccess (PresetBrowser& b)
        : searchBox (b.searchBox), allButton (b.allButton), favouritesButton (b.favouritesButton),
          userButton (b.userButton), saveAsButton (b.saveAsButton), closeButton (b.closeButton),
          viewport (b.viewport), list (b.list)
    {
    }

    juce::TextEditor& searchBox;
    juce::TextButton &allButton, &favouritesButton, &userButton, &saveAsButton;
    IconButton& closeButton;
    juce::Viewport& viewport;
    PresetBrowser::List& list;
};
} // namespace temolan
