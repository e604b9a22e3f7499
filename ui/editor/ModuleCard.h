#pragma once

#include "ui/toolkit/DragCursor.h"
#include "ui/toolkit/IconButton.h"
#include "ui/toolkit/SectionHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace temolan
{
/** One module of controls in the rack: a card with a header strip that collapses it and
    drags it to another place, and a content area the editor fills. Collapsed, it is a
    narrow strip with its title and a one-line summary. */
class ModuleCard : public juce::Component
{
public:
    static constexpr int headerHeight = 40;

    ModuleCard (const juce::String& id, const juce::String& title, juce::Colour accent,
                int preferredWidth, bool plusMinusGlyphs);

    void setCollapsed (bool shouldBeCollapsed);
    bool isCollapsed() const noexcept { return collapsed; }
    void setSummary (const juce::String& text);

    void resized() override;
    void paint (juce::Graphics& g) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    const juce::String id;
    const juce::String title;
    const juce::Colour accent;
    const int preferredWidth;
    SectionHost content;
    std::function<void (juce::Rectangle<int>)> onLayoutContent;
    std::function<void (juce::Graphics&, ModuleCard&, bool dragging)> onPaintCard;
    std::function<void()> onCollapseToggle;
    std::function<void()> onDragEnd;
    std::function<void (int)> onDrag;

private:
    friend struct ModuleCardTestAccess;

    IconButton collapseButton;
    juce::String summary;
    const bool plusMinusGlyphs;
    bool collapsed = false;
    bool dragging = false;
    bool pressInHeader = false;
    bool hoverHeader = false;

    int glyphForState() const;
    bool isHeaderPoint (juce::Point<float> position) const;
    void repaintHeader();

    // JUCE reports a double-click after the second release, when the first click of the
    // pair may already have opened a collapsed card: only a card that was open when the
    // pair began collapses on it.
    bool openAtFirstPress = false;

    juce::SharedResourcePointer<DragCursor> dragCursor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleCard)
};
} // namespace temolan
