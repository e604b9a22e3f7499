/*
 * Checks where the shell's settings file lives and how shellsettings::open reads it inside a
 * temporary home folder. Damaged files are moved aside untouched and the defaults apply,
 * processing instructions in the file or in the device set-up are skipped, values the shell writes
 * read back after reopening, and an empty device set-up reads as none.
 */
#include "ui/toolkit/ShellSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace temolan;

// Built as std::string: each append to a juce::String measures the whole string again.
juce::String nested (const std::string& tag, int depth)
{
    // Opening tags first, then the same number of closing tags; depth 2 with "a" gives
    // "<a><a></a></a>".
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<" + tag + ">";
    for (int i = 0; i < depth; ++i)
        text += "</" + tag + ">";
    return juce::String (text);
}

// A settings file as JUCE's shell writes it, with the device set-up as an attribute value.
juce::String fileWithAudioSetup (const juce::String& audioSetup)
{
    // The windowX value of 120 shows whether the file was read or the defaults were used.
    juce::XmlElement doc ("PROPERTIES");
    auto* device = doc.createNewChildElement ("VALUE");
    device->setAttribute ("name", "audioSetup");
    device->setAttribute ("val", audioSetup);
    auto* window = doc.createNewChildElement ("VALUE");
    window->setAttribute ("name", "windowX");
    window->setAttribute ("val", "120");
    return doc.toString();
}

class ShellSettingsFile : public ::testing::Test
{
protected:
    juce::File file() const { return shellsettings::getFile(); }

    void write (const juce::String& text)
    {
        // A failed ASSERT returns only from this helper, so the test carries on after it.
        ASSERT_TRUE (file().getParentDirectory().createDirectory());
        ASSERT_TRUE (file().replaceWithText (text));
    }

    // file() resolves inside this folder, as the first test checks.
    test::TempFolder home;
};

TEST_F (ShellSettingsFile, IsWhereJucesShellKeptIt)
{
    EXPECT_EQ (file(), home.getFolder().getChildFile (".config/TEMOLAN.settings"));
}

// Each of these crashed or hung JUCE's parser at every start of the program.
TEST_F (ShellSettingsFile, DamagedFilesAreSetAsideAndTheDefaultsApply)
{
    struct Case
    {
        const char* what;
        juce::String text;
    };
    const Case cases[] = {
        { "deep nesting", "<PROPERTIES>" + nested ("a", 200000) + "</PROPERTIES>" },
        { "deep nesting in the device set-up", fileWithAudioSetup (nested ("DEVICESETUP", 200000)) },
        { "a cut entity in the device set-up", fileWithAudioSetup ("<DEVICESETUP deviceType=\"ALSA\">&#x") },
        { "a device set-up that is not XML", fileWithAudioSetup ("ALSA") },
        { "no settings file", "<?xml version=\"1.0\"?><a><?x?>t</a>" },
    };

    // For each case the damaged file is gone after open and nothing from it is read. A value set
    // through the new settings is written when they go out of scope, the set-aside file holds the
    // exact original text, and reopening gives the new value. The set-aside file is deleted so the
    // next case starts clean.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        write (c.text);
        {
            const auto settings = shellsettings::open();
            EXPECT_FALSE (settings->containsKey ("windowX"));
            EXPECT_EQ (settings->getXmlValue ("audioSetup"), nullptr);
            EXPECT_FALSE (file().exists());
            settings->setValue ("windowX", 7);
        }

        const auto aside = SettingsFile::getSetAsideFile (file());
        EXPECT_EQ (aside.loadFileAsString(), c.text);
        EXPECT_EQ (shellsettings::open()->getIntValue ("windowX"), 7);
        ASSERT_TRUE (aside.deleteFile());
    }
}

TEST_F (ShellSettingsFile, ProcessingInstructionsAreReadPast)
{
    // The device set-up as an attribute value (our writer) or as a child element (JUCE's).
    const juce::String withInstruction ("<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"pulse\"><?x?>t</DEVICESETUP>");
    // The set-up as an attribute, as a child element, pretty-printed with a declaration, and
    // escaped in an attribute behind an instruction at the top level.
    const juce::String texts[] = {
        fileWithAudioSetup (withInstruction),
        "<PROPERTIES><VALUE name=\"windowX\" val=\"120\"/><VALUE name=\"audioSetup\">" + withInstruction + "</VALUE></PROPERTIES>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"120\"/>\n  <VALUE name=\"audioSetup\">\n    "
            + withInstruction + "\n  </VALUE>\n</PROPERTIES>\n",
        "<PROPERTIES><?x?>t<VALUE name=\"windowX\" val=\"120\"/><VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP deviceType=&quot;ALSA&quot; audioOutputDeviceName=&quot;pulse&quot;/&gt;\"/></PROPERTIES>",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        write (text);
        const auto settings = shellsettings::open();
        EXPECT_EQ (settings->getIntValue ("windowX"), 120);
        // The instruction is dropped from the stored value, not kept as text.
        EXPECT_FALSE (settings->getValue ("audioSetup").contains ("<?"));
        const auto device = settings->getXmlValue ("audioSetup");
        ASSERT_NE (device, nullptr);
        EXPECT_TRUE (device->hasTagName ("DEVICESETUP"));
        EXPECT_EQ (device->getStringAttribute ("audioOutputDeviceName"), "pulse");
        // A file that parses is never set aside.
        EXPECT_FALSE (SettingsFile::getSetAsideFile (file()).exists());
    }
}

TEST_F (ShellSettingsFile, WhatTheShellWritesReadsBack)
{
    {
        const auto settings = shellsettings::open();
        juce::XmlElement device ("DEVICESETUP");
        device.setAttribute ("deviceType", "ALSA");
        device.setAttribute ("audioDeviceRate", 48000);
        // Quotes and angle brackets in a nested attribute must survive the round trip.
        device.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "a \"b\" <c>");
        settings->setValue ("audioSetup", &device);
        settings->setValue ("filterState", "VC2!AAAA");
        settings->setValue ("shouldMuteInput", true);
    }

    const auto settings = shellsettings::open();
    const auto device = settings->getXmlValue ("audioSetup");
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getIntAttribute ("audioDeviceRate"), 48000);
    ASSERT_NE (device->getChildByName ("MIDIINPUT"), nullptr);
    EXPECT_EQ (device->getChildByName ("MIDIINPUT")->getStringAttribute ("name"), "a \"b\" <c>");
    EXPECT_EQ (settings->getValue ("filterState"), "VC2!AAAA");
    EXPECT_TRUE (settings->getBoolValue ("shouldMuteInput"));
}

TEST_F (ShellSettingsFile, AnEmptyDeviceSetUpIsNone)
{
    // JUCE's shell stores an empty value before the device was ever changed.
    write (fileWithAudioSetup ({}));
    const auto settings = shellsettings::open();
    EXPECT_EQ (settings->getIntValue ("windowX"), 120);
    EXPECT_EQ (settings->getXmlValue ("audioSetup"), nullptr);
    EXPECT_FALSE (SettingsFile::getSetAsideFile (file()).exists());
}
} // namespace
