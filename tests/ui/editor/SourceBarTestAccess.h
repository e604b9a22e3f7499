/*
 * Gives tests reference access to a SourceBar's private buttons, thumbnail, message, level ring
 * and device flags, so they can click, read or set them directly. Every member is bound in the
 * constructor to the bar's own member, so the access object must not outlive the bar.
 */
#pragma once

#include "ui/editor/SourceBar.h"

namespace temolan
{
/** The source bar's children and state that tests click, read or set up. */
struct SourceBarTestAccess
{
    explicit SourceBarTestAccess (SourceBar& b)
        : settings (b.settings), liveButton (b.liveButton), fileButton (b.fileButton),
          openButton (b.openButton), micButton (b.micButton), recordButton (b.recordButton),
          thumbnail (b.thumbnail), message (b.message), levels (b.levels), levelWritePos (b.levelWritePos),
          messageTicks (b.messageTicks), statusCountdown (b.statusCountdown), micOn (b.micOn),
          hasInputs (b.hasInputs), deviceStatus (b.deviceStatus), statusBounds (b.statusBounds)
    {
    }

    juce::SharedResourcePointer<UiSettings>& settings;
    juce::TextButton &liveButton, &fileButton;
    IconButton &openButton, &micButton, &recordButton;
    std::unique_ptr<juce::AudioThumbnail>& thumbnail;
    juce::String& message;
    float (&levels)[SourceBar::levelSlots];
    int& levelWritePos;
    int& messageTicks;
    int& statusCountdown;
    bool& micOn;
    bool& hasInputs;
    juce::String& deviceStatus;
    // Held as a const reference, so tests can read where the status text goes but not move it.
    const juce::Rectangle<int>& statusBounds;
};
} // namespace temolan
