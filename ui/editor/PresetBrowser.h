#pragma once

#include "ui/editor/Animated.h"
#include "ui/toolkit/IconButton.h"
#include "ui/toolkit/UiSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

namespace temolan
{
class PresetManager;
/** The preset panel at the left of the canvas: every preset grouped by category under
    headers that fold, or a flat list while a search text or a filter is set; one click
    loads a preset, the heart at a row's end marks a favourite. Message thread only. */
class PresetBrowser : public juce::Component,
                      public Animated
{
public:
    explicit PresetBrowser (PresetManager& presetManager);
    ~PresetBrowser() override;

    /** Read at click time; an unset one leaves its button without effect. */
    std::function<void()> onSavePreset;
    std::function<void()> onTogglePresetPanel;

    enum Filter { all = 0, favourites = 1, user = 2 };

    /** One visible row: a category header or a preset. */
    struct Row
    {
        juce::String text;      // header: the category; preset row: empty
        int entryIndex = -1;    // preset row: index into the preset list; header: -1
        bool open = false;
        int count = 0;
        int y = 0;
        int height = 0;
        bool first = false;

        bool isHeader() const noexcept { return entryIndex < 0; }
    };

    static constexpr int headerHeight = 28;
    static constexpr int presetRowHeight = 24;
    /** The end of a preset row that toggles the favourite instead of loading. */
    static constexpr int heartZoneWidth = 28;

    void rebuildRows();
    void setFilter (int newFilter);

    void tick() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    const std::vector<Row>& getRows() const noexcept { return rows; }
    int getFilter() const noexcept { return filter; }
    const std::set<juce::String>& getOpenCategories() const noexcept { return openCategories; }

    class List : public juce::Component
    {
    public:
        explicit List (PresetBrowser& owner);

        /** The row whose span holds the y position, or -1. */
        int rowAt (int y) const;
        int getHoverRow() const noexcept { return hoverRow; }

        void paint (juce::Graphics& g) override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        PresetBrowser& owner;
        int hoverRow = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (List)
    };

private:
    friend struct PresetBrowserTestAccess;

    void clickRow (int rowIndex, int x);

    PresetManager& presetManager;
    juce::SharedResourcePointer<UiSettings> settings;

    juce::TextEditor searchBox;
    juce::TextButton allButton, favouritesButton, userButton;
    juce::TextButton saveAsButton;
    IconButton closeButton;
    juce::Viewport viewport;
    List list;

    std::vector<Row> rows;
    std::set<juce::String> openCategories;
    int filter = all;
    int shownIndex = -2;
    int shownCount = -1;
    // The favourites the hearts last showed: the header bar changes them too.
    juce::StringArray shownFavourites;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace temolan
