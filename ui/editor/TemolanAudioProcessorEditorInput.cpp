#include "ui/editor/TemolanAudioProcessorEditor.h"
#include "ui/editor/ProductVersion.h"

#include "processor/PresetManager.h"
#include "processor/Recorder.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
bool TemolanAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    wakeTicks();
    dialogKeeper.noteUse();

    if (key.getKeyCode() == juce::KeyPress::tabKey && ! focusFramesVisible)
    {
        focusFramesVisible = true;
        repaint();
    }

    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    if (! isStandalone())
        return false;

    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        sourceBar->togglePlayback();
        return true;
    }

    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    const auto text = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    // What the R key types on a Russian layout, in capitals and small (the C library's case
    // mapping knows only ASCII in the "C" locale).
    const bool cyrillicKa = text == 0x041a || text == 0x043a;

    if (key.getModifiers().isCtrlDown() || key.getModifiers().isAltDown()
        || (code != 'R' && text != 'R' && ! cyrillicKa))
        return false;

    // Auto-repeat of a held R toggles only once.
    if (! recordKeyHeld)
    {
        recordKeyHeld = true;
        recordKeyTypedOtherLetter = code != 'R' && text != 'R';
        sourceBar->toggleRecording();
    }
    return true;
}

bool TemolanAudioProcessorEditor::keyStateChanged (bool isKeyDown)
{
    wakeTicks();
    // Only a release can end the press. The last auto-repeat of a held R can wait in the queue
    // until the key is already up in the server: its press still belongs to the hold, and
    // ending the hold there let that repeat toggle recording once more.
    if (! recordKeyHeld || isKeyDown)
        return false;

    // Where no key of the layout types a Latin R (Russian alone), or the press typed another
    // letter, the held key cannot be asked for; its release is the next release of any key.
    // Asking anyway would find it up on every auto-repeat and toggle recording each time.
    if (recordKeyTypedOtherLetter || ! keyForCharacterDown ('R').value_or (false))
        recordKeyHeld = false;
    return false;
}

void TemolanAudioProcessorEditor::parentHierarchyChanged()
{
    // A new window (or a window restored at its old size) may be larger than its display.
    displayFitPending = true;
    wakeTicks();

    if (! isStandalone() || getParentComponent() == nullptr)
        return;

    auto* top = getTopLevelComponent();
    if (top == this || top == keyTarget.getComponent())
        return;

    if (keyTarget != nullptr)
        keyTarget->removeKeyListener (&windowKeys);
    keyTarget = top;
    top->addKeyListener (&windowKeys);

    // Without it X's auto-repeat sends a release before every repeated press of a held R.
    bmc::platform::requestDetectableKeyRepeat();
}

bool TemolanAudioProcessorEditor::acceptsDroppedFile (const juce::String& path) const
{
    // Dropped paths are absolute; anything else would be read against the working folder.
    return isStandalone() && juce::File::isAbsolutePath (path) && sourceBar->canOpen (juce::File (path));
}

bool TemolanAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (acceptsDroppedFile (path))
            return true;
    return false;
}

void TemolanAudioProcessorEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    wakeTicks();
    fileDragOver = true;
    repaint();
}

void TemolanAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    repaint();
}

void TemolanAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    wakeTicks();
    fileDragOver = false;
    repaint();

    for (const auto& path : files)
    {
        if (acceptsDroppedFile (path))
        {
            sourceBar->openFile (juce::File (path));
            return;
        }
    }
}

juce::PopupMenu TemolanAudioProcessorEditor::buildSettingsMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("TEMOLAN " + productVersion());

    juce::PopupMenu languages;
    const auto& rows = getLanguages();
    const auto current = getCurrentLanguage();
    for (int i = 0; i < (int) rows.size(); ++i)
        languages.addItem (firstLanguageItem + i, rows[(size_t) i].name, true, rows[(size_t) i].code == current);
    menu.addSubMenu (tr ("Language"), languages);

    juce::PopupMenu sizes;
    const float widthScale = (float) getWidth() / (float) canvasWidth;
    // On screen, only the sizes whose window fits the display (the smallest always).
    const auto room = screenRoom();
    std::optional<float> fitScale;
    if (room.has_value())
        fitScale = largestFittingScale (room->userArea, room->frame);
    for (int i = 0; i < (int) interfaceScales.size(); ++i)
    {
        const float scale = interfaceScales[(size_t) i];
        if (i > 0 && room.has_value() && ! scaleFits (scale, room->userArea, room->frame))
            continue;
        sizes.addItem (firstScaleItem + i, juce::String (juce::roundToInt (scale * 100.0f)) + " %", true,
                       std::abs (widthScale - scale) < 0.01f);
        if (fitScale.has_value() && std::abs (*fitScale - scale) < 0.01f)
            fitScale.reset();
    }
    // A screen that holds none of the fixed sizes exactly (a laptop's 1366 x 768 opens the
    // window at about 82 %) keeps a way back to the size that fills it; it is ticked while
    // the window has exactly that size.
    if (fitScale.has_value() && *fitScale > interfaceScales.front() + 0.01f)
    {
        const int fitWidth = juce::roundToInt (canvasWidth * *fitScale);
        sizes.addSeparator();
        sizes.addItem (fitScreenItem, tr ("Fit to Screen ({p} %)", { { "p", juce::String (juce::roundToInt (*fitScale * 100.0f)) } }),
                       true, getWidth() == fitWidth);
    }
    menu.addSubMenu (tr ("Interface Size"), sizes);

    menu.addItem (showTooltipsItem, tr ("Show Tooltips"), true, tooltips.isShown());
    menu.addItem (resetLayoutItem, tr ("Reset Module Layout"));

    if (isStandalone())
    {
        juce::PopupMenu formats;
        const int format = settings->getRecordFormat();
        const char* names[] = { "WAV (24 bit)", "FLAC", "OGG" };
        for (int i = 0; i < 3; ++i)
            formats.addItem (firstRecordFormatItem + i, names[i], true, format == i);
        menu.addSubMenu (tr ("Recording Format"), formats);
        menu.addItem (openRecordingsFolderItem, tr ("Open Recordings Folder"));
    }

    menu.addSeparator();
    menu.addItem (openPresetFolderItem, tr ("Open User Preset Folder"));

    if (updateOverlay->installKind != bmc::update::InstallKind::packaged)
    {
        menu.addItem (checkForUpdatesItem, tr ("Check for updates..."));
        menu.addItem (autoCheckItem, tr ("Check for updates automatically"), true, settings->getUpdateAutoCheck());
    }

    menu.addItem (aboutItem, tr ("About TEMOLAN"));
    return menu;
}

void TemolanAudioProcessorEditor::showSettingsMenu (juce::Component* anchor)
{
    auto options = juce::PopupMenu::Options();
    if (anchor != nullptr)
        options = options.withTargetComponent (anchor);

    // The editor may be closed, or rebuild its interface, while the menu is open.
    buildSettingsMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<TemolanAudioProcessorEditor> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->chooseSettingsItem (result);
    });
}

void TemolanAudioProcessorEditor::openFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return;

    // A folder that cannot be made is still handed to the browser, which says so itself.
    folder.createDirectory();
    bmc::platform::openFolderInFileBrowser (folder, [safeThis = juce::Component::SafePointer<TemolanAudioProcessorEditor> (this), folder] (bool shown)
    {
        if (! shown && safeThis != nullptr)
            safeThis->sayWhereFolderIs (folder);
    });
}

void TemolanAudioProcessorEditor::sayWhereFolderIs (const juce::File& folder)
{
    // Without a file manager the person still learns where to look.
    const auto text = tr ("The folder could not be shown. It is here: {path}", { { "path", folder.getFullPathName() } });
    if (isStandalone())
    {
        sourceBar->postNotice (text);
        return;
    }
    // The plug-ins have no notice line: a box over the editor.
    sourceBar->showBox (juce::MessageBoxOptions()
                            .withIconType (juce::MessageBoxIconType::InfoIcon)
                            .withTitle (tr ("Open User Preset Folder"))
                            .withMessage (text)
                            .withButton ("OK")
                            .withAssociatedComponent (this),
                        nullptr);
}

void TemolanAudioProcessorEditor::chooseSettingsItem (int result)
{
    const bool updatesShown = updateOverlay->installKind != bmc::update::InstallKind::packaged;

    switch (result)
    {
        case showTooltipsItem:
            // Not stored: every new editor starts with tooltips on.
            tooltips.setShown (! tooltips.isShown());
            return;

        case openPresetFolderItem:
            openFolder (PresetManager::getPresetsFolder());
            return;

        case aboutItem:
            aboutOverlay->show();
            return;

        case resetLayoutItem:
            moduleRack->applyLayoutString ("deess:1,advanced:1");
            if (moduleRack->onLayoutChanged)
                moduleRack->onLayoutChanged();
            return;

        case openRecordingsFolderItem:
            if (isStandalone())
                openFolder (recordingsFolder());
            return;

        case checkForUpdatesItem:
            if (updatesShown)
                updateOverlay->check (true);
            return;

        case autoCheckItem:
            if (updatesShown)
                settings->setUpdateAutoCheck (! settings->getUpdateAutoCheck());
            return;

        default:
            break;
    }

    if (juce::isPositiveAndBelow (result - firstScaleItem, (int) interfaceScales.size()))
    {
        setInterfaceScale (interfaceScales[(size_t) (result - firstScaleItem)]);
    }
    else if (result == fitScreenItem)
    {
        // Offered only on screen; without a display there is nothing to fit.
        if (const auto room = screenRoom())
            setInterfaceScale (largestFittingScale (room->userArea, room->frame));
    }
    else if (juce::isPositiveAndBelow (result - firstRecordFormatItem, 3))
    {
        if (isStandalone())
            settings->setRecordFormat (result - firstRecordFormatItem);
    }
    else if (juce::isPositiveAndBelow (result - firstLanguageItem, (int) getLanguages().size()))
    {
        // The language change counter moves only on a real change; the next tick rebuilds.
        const auto code = getLanguages()[(size_t) (result - firstLanguageItem)].code;
        settings->setLanguage (code);
        setCurrentLanguage (code);
    }
}
} // namespace temolan
