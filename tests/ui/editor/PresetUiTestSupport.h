#pragma once

#include "processor/PresetTestSupport.h"
#include "support/XErrors.h"
#include "ui/toolkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace temolan::test
{
/** A processor whose presets and interface settings live in a temporary home, with the
    product's look installed, for the header bar and the preset browser. */
class PresetUiTest : public ::testing::Test
{
protected:
    PresetManager& presets() { return processor->getPresetManager(); }

    /** Lets posted clicks, modal results and the parameter tree's timer run. */
    static void pump (int milliseconds = 40)
    {
        // On a loaded machine the whole span can pass before the loop looks at its queue once;
        // a marker posted last makes sure everything posted before it has run.
        auto reached = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([reached] { *reached = true; });
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (! *reached || juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    /** A click as the mouse gives it: toggling buttons toggle, then onClick runs. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pump();
    }

    /** Writes user preset files and rereads the folder. */
    void addUserPresets (std::initializer_list<const char*> names)
    {
        for (auto* utf8 : names)
        {
            const juce::String name (juce::CharPointer_UTF8 { utf8 });
            writePresetFile (name + ".tmpreset", presetFileText (name, { { "threshold", "-30" } }));
        }
        presets().rescanUserPresets();
    }

    int indexOf (const juce::String& name)
    {
        const auto entries = presets().getPresets();
        for (int i = 0; i < (int) entries.size(); ++i)
            if (entries[(size_t) i].name == name)
                return i;
        return -1;
    }

    LookScope look;
    std::unique_ptr<TemolanAudioProcessor> processor { std::make_unique<TemolanAudioProcessor> (false) };
};
} // namespace temolan::test
