/*
 * The top bar of the editor holds the preset browser, the preset stepping, save, init, A/B
 * compare, undo/redo, settings, guide and bypass buttons, and two lamps for input and sibilance.
 * The constructor wires each button straight to the preset manager, the undo manager or an
 * optional callback the editor sets. Each tick polls those same sources and rewrites labels,
 * tooltips and colours only when the shown value differs. The preset menu and the save dialog run
 * asynchronously, and their callbacks reach the bar through safe pointers. Layout uses fixed pixel
 * positions, with the preset area stretching to fill the gap between the logo and the save button.
 */
#include "ui/editor/HeaderBar.h"

#include "engine/LevelDb.h"
#include "engine/ParameterTable.h"
#include "processor/FactoryPresets.h"
#include "processor/TemolanAudioProcessor.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

#include <cmath>
#include <map>
#include <set>

namespace temolan
{
namespace
{
    const juce::String bypassTooltipOff ("Bypass: compare with the original sound");
    const juce::String bypassTooltipOn ("Bypass is on: nothing is processed. Click to turn the processing back on.");

    // Counts real entries, not separators. The preset menu uses this to decide whether a category
    // deserves a submenu or gets its single preset placed inline.
    int countItems (const juce::PopupMenu& menu)
    {
        int count = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                ++count;
        return count;
    }
} // namespace

// Maps a peak to 0..1 linearly across -60 to -12 dB. A peak at -36 dB gives (-36 + 60) / 48 = 0.5.
// Anything at -12 dB or louder lights fully, and anything at -60 dB or quieter stays dark.
float inputLampLevel (float peak)
{
    const float db = peakToDb (peak);
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 48.0f);
}

HeaderBar::HeaderBar (TemolanAudioProcessor& p)
    : processor (p),
      presetManager (p.getPresetManager()),
      panelButton (IconButton::menu, "Show or hide the preset panel", false),
      previousButton (IconButton::previous, "Previous preset", true),
      nextButton (IconButton::next, "Next preset", true),
      favouriteButton (IconButton::heart, "Add this preset to your favourites", true),
      saveButton (IconButton::save, "Save the current settings as a user preset", false),
      initButton (IconButton::reset, "Reset the settings to the Init preset. Output stays as it is", false),
      undoButton (IconButton::undo, "Undo", false),
      redoButton (IconButton::redo, "Redo", false),
      settingsButton (IconButton::settings, "Settings", false),
      guideButton (IconButton::help, "User guide", false),
      bypassButton (IconButton::power, bypassTooltipOff, true),
      compareButton ("A"),
      copyButton ("A > B"),
      inputLamp ("IN", Palette::accent),
      sibilanceLamp ("ESS", Palette::amber)
{
    logo.setName ("TEMOLAN");
    logo.setInterceptsMouseClicks (false, false);

    for (auto* child : std::initializer_list<juce::Component*> {
             &panelButton, &logo, &previousButton, &nextButton, &favouriteButton, &saveButton,
             &initButton, &undoButton, &redoButton, &settingsButton, &guideButton, &bypassButton,
             &presetButton, &inputLamp, &sibilanceLamp, &compareButton, &copyButton })
        addAndMakeVisible (child);

    // The button flips its own toggle on click. Amber is the idle active colour, and tick swaps it
    // to red while bypass is on.
    bypassButton.setClickingTogglesState (true);
    bypassButton.setActive (true);
    bypassButton.activeColour = Palette::amber;

    // The attachment is made only when the tree has the bypass parameter. It keeps the button's
    // toggle state and the parameter in step, which lets tick read bypass from the button.
    const juce::String bypassId (parameterTable[pBypass].id);
    if (processor.getParameterTree().getParameter (bypassId) != nullptr)
        bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.getParameterTree(), bypassId, bypassButton);

    favouriteButton.activeColour = Palette::amberLight;

    presetButton.setTooltip (tr ("Browse presets"));
    presetButton.setTitle ("Preset");
    presetButton.getProperties().set ("flat", true);
    presetButton.getProperties().set ("pill", true);
    presetButton.getProperties().set ("size", 12.5);

    compareButton.setTooltip (tr ("Compare two settings: press to switch between A and B"));
    copyButton.setTooltip (tr ("Copy these settings to the other side"));
    inputLamp.setTooltip (tr ("Audio input activity"));
    sibilanceLamp.setTooltip (tr ("Lights while TEMOLAN hears a sibilant and turns it down"));

    // Callbacks the editor may leave unset are checked before each call, so an unwired button does
    // nothing.
    panelButton.onClick = [this] { if (onTogglePresetPanel) onTogglePresetPanel(); };
    previousButton.onClick = [this] { presetManager.loadPreviousPreset(); };
    nextButton.onClick = [this] { presetManager.loadNextPreset(); };
    favouriteButton.onClick = [this] { settings->toggleFavourite (presetManager.getCurrentPresetName()); };
    saveButton.onClick = [this] { savePreset(); };
    initButton.onClick = [this] { presetManager.loadInitPreset(); };
    undoButton.onClick = [this] { processor.getUndoManager().undo(); };
    redoButton.onClick = [this] { processor.getUndoManager().redo(); };
    settingsButton.onClick = [this] { if (onShowSettings) onShowSettings (&settingsButton); };
    guideButton.onClick = [this] { if (onShowGuide) onShowGuide(); };
    presetButton.onClick = [this] { showPresetMenu(); };
    compareButton.onClick = [this] { presetManager.toggleCompare(); };
    copyButton.onClick = [this] { presetManager.copyToOtherSlot(); };

    // Runs one tick now so the preset name, compare letters and enabled states are correct before
    // the bar is first shown.
    tick();
}

HeaderBar::~HeaderBar() = default;

//==============================================================================
juce::PopupMenu HeaderBar::buildPresetMenu() const
{
    const auto entries = presetManager.getPresets();
    const int current = presetManager.getCurrentIndex();

    std::map<juce::String, juce::PopupMenu> categoryMenus;
    std::set<juce::String> categoriesHoldingCurrent;
    juce::PopupMenu userItems;
    bool anyUserPreset = false;

    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& entry = entries[(size_t) i];
        const bool isCurrent = i == current;

        if (entry.isFactory)
        {
            // Item ids are the preset index plus one, because a menu result of 0 means dismissed.
            // The preset at index 0 gets id 1, and handlePresetMenuResult subtracts 1 again.
            categoryMenus[entry.category].addItem (i + 1, entry.name, true, isCurrent);
            // Remembers which categories contain the current preset, so their submenu entry can be
            // ticked.
            if (isCurrent)
                categoriesHoldingCurrent.insert (entry.category);
        }
        else
        {
            userItems.addItem (i + 1, entry.name, true, isCurrent);
            anyUserPreset = true;
        }
    }

    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Factory"));

    // Categories appear in the order of the category name list. A name with no factory presets is
    // skipped.
    for (const auto& category : getPresetCategoryNames())
    {
        const auto found = categoryMenus.find (category);
        if (found == categoryMenus.end())
            continue;

        const auto& subMenu = found->second;
        const int count = countItems (subMenu);

        // A category with one preset gets no submenu; its single item is copied straight into the
        // main menu.
        if (count == 1)
        {
            juce::PopupMenu::MenuItemIterator it (subMenu);
            while (it.next())
                if (! it.getItem().isSeparator)
                    menu.addItem (it.getItem());
        }
        else
        {
            // The submenu label is the translated category followed by its count, e.g. three
            // presets add "  (3)". The last argument ticks the submenu when it holds the current
            // preset.
            menu.addSubMenu (tr (category) + "  (" + juce::String (count) + ")", subMenu, true, nullptr,
                             categoriesHoldingCurrent.count (category) > 0);
        }
    }

    menu.addSectionHeader (tr ("User"));

    if (anyUserPreset)
    {
        for (juce::PopupMenu::MenuItemIterator it (userItems); it.next();)
            menu.addItem (it.getItem());
    }
    else
    {
        // A disabled placeholder, so the User section is never an empty header.
        menu.addItem (noUserPresetsItemId, tr ("(no user presets yet)"), false);
    }

    menu.addSeparator();
    menu.addItem (saveItemId, tr ("Save Preset As..."));
    menu.addItem (rescanItemId, tr ("Rescan User Presets"));
    return menu;
}

void HeaderBar::handlePresetMenuResult (int result)
{
    // The save and rescan ids are tested first, so they take precedence over any preset id that
    // happens to share their value. Anything else positive is a preset index plus one.
    if (result == saveItemId)
        savePreset();
    else if (result == rescanItemId)
        presetManager.rescanUserPresets();
    else if (result > 0)
        presetManager.loadPreset (result - 1);
}

void HeaderBar::showPresetMenu()
{
    // The menu opens under the preset button and is at least as wide as it.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&presetButton)
                             .withMinimumWidth (presetButton.getWidth());

    // The editor may rebuild its interface while the menu is open; a late choice then
    // reaches no bar and is dropped.
    buildPresetMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<HeaderBar> (this)] (int result)
    {
        if (safeThis != nullptr && result != 0)
            safeThis->handlePresetMenuResult (result);
    });
}

//==============================================================================
juce::String HeaderBar::proposedPresetName() const
{
    const auto name = presetManager.getCurrentPresetName();
    const int index = presetManager.getCurrentIndex();

    // Factory presets occupy the first getNumFactoryPresets indices. Saving from one proposes the
    // name with " Copy" appended, while a user preset proposes its own name.
    if (juce::isPositiveAndBelow (index, presetManager.getNumFactoryPresets()))
        return name + " " + tr ("Copy");

    return name;
}

juce::String HeaderBar::saveFailureMessage()
{
    return tr ("The preset could not be saved to") + "\n" + PresetManager::getPresetsFolder().getFullPathName();
}

void HeaderBar::savePreset()
{
    // Allocated on the heap; the final true passed to enterModalState deletes it when dismissed.
    // The bar is passed as the dialog's associated component.
    auto* dialog = new juce::AlertWindow (tr ("Save Preset"), tr ("Name for the new user preset:"),
                                          juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", proposedPresetName(), {}, false);
    // Return triggers result 1 (save) and Escape triggers 0 (cancel). The callback acts only on 1.
    dialog->addButton (tr ("Save"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The callback runs after the dialog closes, when the bar or the dialog may already be gone.
    // Both are therefore checked through safe pointers rather than captured raw.
    juce::Component::SafePointer<HeaderBar> safeThis (this);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);

    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis, safeDialog] (int result)
    {
        if (result != 1 || safeThis == nullptr || safeDialog == nullptr)
            return;

        // The name goes as typed: trimming, the length limit and refusing names that leave
        // no file name are the preset manager's.
        if (! safeThis->presetManager.saveUserPreset (safeDialog->getTextEditorContents ("name")))
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Save Preset"),
                                                    saveFailureMessage(), {}, safeThis.getComponent());
    }), true);

    // Typing right away names the preset: the field has the keyboard, its proposal selected
    // so the first letter replaces it. Kept when the window itself gets the focus later.
    if (auto* field = dialog->getTextEditor ("name"))
    {
        field->setSelectAllWhenFocused (true);
        field->grabKeyboardFocus();
        field->selectAll();
    }
}

//==============================================================================
void HeaderBar::tick()
{
    const auto name = presetManager.getCurrentPresetName();
    const bool dirty = presetManager.isDirty();

    // Text and tooltip are set only when the name or dirty flag changed since the last tick. This
    // avoids resetting them on every call.
    if (name != shownPresetName || dirty != shownDirty)
    {
        shownPresetName = name;
        shownDirty = dirty;
        // A modified preset shows its name followed by two spaces and an asterisk.
        presetButton.setButtonText (dirty ? name + "  *" : name);
        presetButton.setTooltip (dirty ? tr ("Preset modified - click to browse or save") : tr ("Browse presets"));
    }

    // Checked every tick, so a favourite added or removed elsewhere shows up here too.
    favouriteButton.setActive (settings->favourites.contains (name));

    const bool bypassOn = bypassButton.getToggleState();

    // Colour and tooltip change only on a bypass transition. The repaint is skipped when the
    // colour already matches.
    if (bypassOn != shownBypass)
    {
        shownBypass = bypassOn;
        const auto colour = bypassOn ? Palette::red : Palette::amber;

        if (bypassButton.activeColour != colour)
        {
            bypassButton.activeColour = colour;
            bypassButton.repaint();
        }

        bypassButton.setTooltip (tr (bypassOn ? bypassTooltipOn : bypassTooltipOff));
    }

    // Side 1 means B and any other value means A. The copy label always reads from the current
    // side to the other.
    const int side = presetManager.getCompareSide();
    const juce::String letter (side == 1 ? "B" : "A");

    // Only the compare letter is compared. The copy label is derived from the same side, so it
    // changes with it.
    if (compareButton.getButtonText() != letter)
    {
        compareButton.setButtonText (letter);
        copyButton.setButtonText (side == 1 ? "B > A" : "A > B");
    }

    undoButton.setEnabled (processor.getUndoManager().canUndo());
    redoButton.setEnabled (processor.getUndoManager().canRedo());

    // Lights from the louder of the two input channels' peaks.
    const float inputPeak = juce::jmax (processor.getLevels().inputPeak[0].load(), processor.getLevels().inputPeak[1].load());
    inputLamp.setLevel (inputLampLevel (inputPeak));
    // The sibilance lamp is either fully lit or dark, with no level in between.
    sibilanceLamp.setLevel (processor.isSibilanceActive() ? 1.0f : 0.0f);
}

void HeaderBar::paint (juce::Graphics& g)
{
    const auto area = presetArea.toFloat();
    // Inset by half a pixel so a one-pixel outline falls on pixel centres. Width and height are
    // clamped at zero for a tiny area, and the radius of half the height makes the plate a pill.
    const auto plate = juce::Rectangle<float> (area.getX() + 0.5f, area.getY() + 0.5f,
                                               juce::jmax (0.0f, area.getWidth() - 1.0f),
                                               juce::jmax (0.0f, area.getHeight() - 1.0f));
    drawControlPlate (g, plate, plate.getHeight() * 0.5f, false);
}

void HeaderBar::resized()
{
    panelButton.setBounds (12, 12, 38, 38);
    logo.setBounds (55, 0, 270, 62);
    // The right-hand controls sit at fixed x positions. Compare and save are placed relative to
    // the copy button, so moving copy moves both.
    bypassButton.setBounds (1354, 13, 28, 36);
    guideButton.setBounds (1314, 13, 36, 36);
    settingsButton.setBounds (1272, 13, 36, 36);
    inputLamp.setBounds (1208, 21, 26, 20);
    sibilanceLamp.setBounds (1236, 21, 34, 20);
    redoButton.setBounds (1162, 13, 36, 36);
    undoButton.setBounds (1120, 13, 36, 36);
    initButton.setBounds (1078, 13, 36, 36);
    copyButton.setBounds (1006, 13, 56, 36);
    compareButton.setBounds (copyButton.getX() - 42, 13, 36, 36);
    saveButton.setBounds (compareButton.getX() - 44, 13, 36, 36);
    // The preset area runs from x 332 to 10 pixels left of the save button. Compare lands at 1006
    // - 42 = 964 and save at 920, giving a width of 920 - 342 = 578, so the area spans 332 to 910.
    presetArea = { 332, 13, saveButton.getX() - 342, 36 };
    previousButton.setBounds (presetArea.getX() + 4, 16, 30, 30);
    // Next sits 34 pixels in from the area's right edge (876 here), and favourite sits 31 pixels
    // left of next (845).
    nextButton.setBounds (presetArea.getRight() - 34, 16, 30, 30);
    favouriteButton.setBounds (nextButton.getX() - 31, 16, 30, 30);
    // The preset name fills the gap between previous and favourite: from 366 to 845 here, a width
    // of 479. The width is clamped at zero when the buttons overlap.
    presetButton.setBounds (previousButton.getRight(), 13,
                            juce::jmax (0, favouriteButton.getX() - previousButton.getRight()), 36);
}
} // namespace temolan
