#include "ui/editor/Overlay.h"

#include "ui/toolkit/Palette.h"

namespace temolan
{
bool isPlainEscape (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return key.getKeyCode() == juce::KeyPress::escapeKey
           && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
}

Overlay::Overlay()
{
    setWantsKeyboardFocus (true);
    setVisible (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

Overlay::~Overlay()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void Overlay::globalFocusChanged (juce::Component* focusedComponent)
{
    if (focusedComponent == nullptr || ! isShowing() || focusedComponent->getTopLevelComponent() != getTopLevelComponent())
        return;

    for (auto* c = focusedComponent; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<Overlay*> (c) != nullptr)
            return;

    // A window that gets the focus back (a menu closed, the user came back from another
    // program) hands it to the control that had it before the panel opened: under the panel,
    // Escape would never reach the panel and Space would press a control nobody sees.
    grabKeyboardFocus();
}

void Overlay::closeOverlay()
{
    setVisible (false);
}

void Overlay::present()
{
    setVisible (true);
    toFront (true);
    resized();
    // A window that is not on screen yet cannot take the focus.
    if (isShowing())
        grabKeyboardFocus();
}

void Overlay::paintBackdrop (juce::Graphics& g) const
{
    g.fillAll (Palette::background.withAlpha ((juce::uint8) 0x99));

    const auto panel = panelBounds();
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (panel.toFloat(), 16.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle ((float) panel.getX() + 0.5f, (float) panel.getY() + 0.5f,
                            (float) std::max (panel.getWidth() - 1, 0),
                            (float) std::max (panel.getHeight() - 1, 0), 16.0f, 1.0f);
}

void Overlay::mouseDown (const juce::MouseEvent& e)
{
    if (! panelBounds().contains (e.getPosition()))
        closeOverlay();
}

bool Overlay::keyPressed (const juce::KeyPress& key)
{
    if (! isPlainEscape (key))
        return false;
    closeOverlay();
    return true;
}
} // namespace temolan
