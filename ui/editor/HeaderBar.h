#pragma once

#include "ui/editor/Animated.h"
#include "ui/toolkit/ActivityLed.h"
#include "ui/toolkit/IconButton.h"
#include "ui/toolkit/Logo.h"
#include "ui/toolkit/UiSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace temolan
{
class TemolanAudioProcessor;
class PresetManager;
/** The strip across the top of the canvas: word mark, preset stepping, the preset menu and
    save dialog, A/B compare, Init, undo and redo, the input and sibilance lamps, settings,
    guide and bypass. Acts on the processor's preset manager, undo manager and "bypass"
    parameter; the settings menu, the preset panel and the guide belong to the editor and
    are reached through the callbacks. Message thread only. */
class HeaderBar : public juce::Component,
                  public Animated
{
public:
    explicit HeaderBar (TemolanAudioProcessor& processor);
    ~HeaderBar() override;

    /** Read at click time; an unset one leaves its button without effect. */
    std::function<void (juce::Component* anchor)> onShowSettings;
    std::function<void()> onTogglePresetPanel;
    std::function<void()> onShowGuide;

    /** Opens the name dialog that saves the current settings as a user preset. */
    void savePreset();

    /** The name the save dialog proposes: a factory entry's (Init included) with " Copy",
        anything else as it stands, so a user preset is saved over itself by default. */
    juce::String proposedPresetName() const;

    /** The text of the box shown when a save fails. */
    static juce::String saveFailureMessage();

    /** The preset menu as it would open now, and what choosing one of its ids does. */
    juce::PopupMenu buildPresetMenu() const;
    void handlePresetMenuResult (int result);

    static constexpr int saveItemId = 10001;
    static constexpr int rescanItemId = 10002;
    static constexpr int noUserPresetsItemId = -1;

    void tick() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Rectangle<int> getPresetArea() const noexcept { return presetArea; }

private:
    void showPresetMenu();

    TemolanAudioProcessor& processor;
    PresetManager& presetManager;
    juce::SharedResourcePointer<UiSettings> settings;

    friend struct HeaderBarTestAccess;

    // The children, in declaration order as the bar builds them.
    Logo logo;
    IconButton panelButton, previousButton, nextButton, favouriteButton, saveButton, initButton,
               undoButton, redoButton, settingsButton, guideButton, bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    juce::TextButton presetButton, compareButton, copyButton;
    ActivityLed inputLamp, sibilanceLamp;

    juce::Rectangle<int> presetArea;
    juce::String shownPresetName;
    bool shownDirty = false;
    bool shownBypass = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};

/** The lamp level of an input peak: -60 dBFS and below dark, -12 dBFS and above full. */
float inputLampLevel (float peak);
} // namespace temolan
