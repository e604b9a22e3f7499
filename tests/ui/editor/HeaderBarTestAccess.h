/*
 * Binds references to a HeaderBar's logo, buttons and activity lamps so tests can click and
 * inspect them directly. It holds no state of its own beyond those references.
 */
#pragma once

#include "ui/editor/HeaderBar.h"

namespace temolan
{
/** The header bar's children, which tests click, read and probe in pictures. */
struct HeaderBarTestAccess
{
    explicit HeaderBarTestAccess (HeaderBar& b)
        : logo (b.logo), panelButton (b.panelButton), previousButton (b.previousButton),
          nextButton (b.nextButton), favouriteButton (b.favouriteButton), saveButton (b.saveButton),
          initButton (b.initButton), undoButton (b.undoButton), redoButton (b.redoButton),
          settingsButton (b.settingsButton), guideButton (b.guideButton), bypassButton (b.bypassButton),
          presetButton (b.presetButton), compareButton (b.compareButton), copyButton (b.copyButton),
          inputLamp (b.inputLamp), sibilanceLamp (b.sibilanceLamp)
    {
    }

    Logo& logo;
    // Every member refers into the bar passed to the constructor, so an access object dangles once
    // that bar is destroyed, for instance by an interface rebuild.
    IconButton &panelButton, &previousButton, &nextButton, &favouriteButton, &saveButton, &initButton,
               &undoButton, &redoButton, &settingsButton, &guideButton, &bypassButton;
    juce::TextButton &presetButton, &compareButton, &copyButton;
    ActivityLed &inputLamp, &sibilanceLamp;
};
} // namespace temolan
