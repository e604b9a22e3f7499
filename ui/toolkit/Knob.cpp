/*
 * Edits one parameter through a rotary slider and groups each edit into an undo step when an
 * UndoManager is given. mouseDown opens a step named after the parameter, while keys, reset and
 * typed values open unnamed steps before setting the value synchronously. A right-click builds a
 * menu whose result reaches handleMenuResult through an asynchronous callback. Its Enter Value
 * item opens a modal AlertWindow whose confirmed text goes through applyEnteredText.
 */
#include "ui/toolkit/Knob.h"

#include "ui/toolkit/CustomLookAndFeel.h"
#include "ui/toolkit/KeptPicture.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
namespace
{
    // Caps the name length for the title, the menu header, the transaction name and the prompt
    // title.
    constexpr int maxNameLength = 64;
} // namespace

Knob::Knob (juce::RangedAudioParameter& parameterToEdit, juce::UndoManager* undo)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      parameter (parameterToEdit),
      undoManager (undo)
{
    // Angles run clockwise from twelve o'clock: 1.25 pi to 2.75 pi is a 270 degree sweep with the
    // gap at the bottom. The final true stops the value at the ends instead of wrapping.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    setVelocityBasedMode (false);
    // With velocity mode off, a 220 pixel drag crosses the whole range.
    setMouseDragSensitivity (220);
    setScrollWheelEnabled (true);
    setPopupMenuEnabled (false);
    setWantsKeyboardFocus (true);
    setTitle (parameter.getName (maxNameLength));

    // Its arcs, body and pointer are a dozen antialiased paths: a window repainted in whole
    // (opened, uncovered, rescaled) copies the kept picture of every knob that did not change.
    // JUCE's slider repaints itself on every change of value, hover and enablement; the focus
    // ring follows a flag of the whole window and is the one change it would not repaint.
    setCachedComponentImage (new KeptPicture (*this, [this] { return focusFramesVisible && hasKeyboardFocus (false) ? 1 : 0; }));
}

double Knob::getDefaultValue() const
{
    // The parameter's own default is normalised 0 to 1; convertFrom0to1 turns it into the
    // parameter's units.
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

void Knob::beginUnnamedTransaction()
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
}

void Knob::setValueWithinRange (double value)
{
    // The clamp keeps a step past either end at that end. Synchronous notification lets listeners
    // see the value before this returns.
    setValue (juce::jlimit (getMinimum(), getMaximum(), value), juce::sendNotificationSync);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // Checked first, so a right-click opens the menu without starting a transaction or a drag.
    if (e.mods.isPopupMenu())
    {
        showContextMenu();
        return;
    }

    const auto name = parameter.getName (maxNameLength);
    if (undoManager != nullptr)
        undoManager->beginNewTransaction (name);

    juce::Slider::mouseDown (e);

    // The slider attachment opens its own, unnamed transaction when the drag starts;
    // the step still carries the parameter's name.
    if (undoManager != nullptr)
        undoManager->setCurrentTransactionName (name);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    const double range = getMaximum() - getMinimum();
    // Fifty steps cross the range, or five hundred with Shift, but a step is never finer than the
    // interval. With range 0 to 100 and interval 1, a step is 2, and with Shift it is 1 rather
    // than 0.2.
    double step = range / (key.getModifiers().isShiftDown() ? 500.0 : 50.0);
    const double interval = getInterval();
    if (interval > 0.0 && interval > step)
        step = interval;

    const int code = key.getKeyCode();

    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey || code == juce::KeyPress::homeKey)
    {
        beginUnnamedTransaction();
        setValue (getDefaultValue(), juce::sendNotificationSync);
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
    {
        beginUnnamedTransaction();
        setValueWithinRange (getValue() - step);
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
    {
        beginUnnamedTransaction();
        setValueWithinRange (getValue() + step);
        return true;
    }

    // Other keys return false, so they pass on to the parent.
    return false;
}

juce::PopupMenu Knob::createContextMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (parameter.getName (maxNameLength) + ": " + getTextFromValue (getValue()));
    menu.addItem (resetItem, tr ("Reset to Default"));
    menu.addItem (enterValueItem, tr ("Enter Value..."));

    // The Host submenu appears only when an editor is found above the knob, the editor has a host
    // context, and the host returns a menu for this parameter.
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        if (auto* host = editor->getHostContext())
            if (auto hostMenu = host->getContextMenuForParameter (&parameter))
            {
                menu.addSeparator();
                menu.addSubMenu (tr ("Host"), hostMenu->getEquivalentPopupMenu());
            }

    return menu;
}

void Knob::handleMenuResult (int result)
{
    // Zero from a dismissed menu, or any other id, does nothing.
    if (result == resetItem)
    {
        beginUnnamedTransaction();
        setValue (getDefaultValue(), juce::sendNotificationSync);
    }
    else if (result == enterValueItem)
    {
        promptForValue();
    }
}

void Knob::showContextMenu()
{
    // The menu is asynchronous, so the knob may be deleted before the callback runs; the
    // SafePointer turns that case into a no-op.
    juce::Component::SafePointer<Knob> safeThis (this);
    createContextMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                       [safeThis] (int result)
                                       {
                                           if (safeThis != nullptr)
                                               safeThis->handleMenuResult (result);
                                       });
}

void Knob::applyEnteredText (const juce::String& text)
{
    const double value = getValueFromText (text);
    // A NaN from getValueFromText leaves the value unchanged and opens no undo step. Other values
    // are clamped: 15 on a 0 to 10 knob sets 10.
    if (std::isnan (value))
        return;

    beginUnnamedTransaction();
    setValueWithinRange (value);
}

void Knob::promptForValue()
{
    auto* window = new juce::AlertWindow (parameter.getName (maxNameLength), tr ("Enter a new value:"),
                                          juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("value", getTextFromValue (getValue()));
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<Knob> safeThis (this);
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    // The final true deletes the window when it is dismissed. The callback acts only for OK
    // (result 1), and only while both checked pointers are still alive.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safeThis, safeWindow] (int result)
                             {
                                 if (result == 1 && safeThis != nullptr && safeWindow != nullptr)
                                     safeThis->applyEnteredText (safeWindow->getTextEditorContents ("value"));
                             }),
                             true);
}
} // namespace temolan
