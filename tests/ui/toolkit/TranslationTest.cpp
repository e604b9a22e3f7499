/*
 * Tests the translation layer end to end: the fixed language table, picking the current language
 * by exact code with English as the fallback, the change counter, lookups through tr with
 * placeholder fills, reading the system language from locale variables, the parser for quoted
 * "key" = "translation" tables, the embedded tables themselves and the per-language guide text.
 * The current language is one process-wide setting, so the Translation fixture, and the Guide
 * fixture derived from it, put it back to English before and after each test. EnvironmentGuard
 * snapshots the three locale variables and restores them, so cases that rewrite them do not leak
 * into other tests.
 */
#include "ui/toolkit/Translation.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace
{
using namespace temolan;

// Wraps the literal in CharPointer_UTF8 so that the multi-byte sequences in these test strings are
// decoded as UTF-8 into one character each, rather than being taken byte by byte.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

/** Restores English after each test, since the language is process-wide. */
class Translation : public ::testing::Test
{
protected:
    // Resetting in SetUp as well covers a test that starts after a non-fixture test has left
    // another language selected.
    void SetUp() override { setCurrentLanguage ("en"); }
    void TearDown() override { setCurrentLanguage ("en"); }
};

//==============================================================================
TEST_F (Translation, LanguageTableHasEnglishRussianAndSpanishInThatOrder)
{
    const auto& languages = getLanguages();
    // Asserting the size first keeps the indexed reads of entries 1 and 2 below in range.
    ASSERT_EQ (languages.size(), 3u);
    EXPECT_EQ (languages[0].code, "en");
    EXPECT_EQ (languages[0].name, "English");
    EXPECT_EQ (languages[1].code, "ru");
    // The native-script name is given as escaped UTF-8 bytes and compared after decoding, so the
    // table must hold the name in its own script.
    EXPECT_EQ (languages[1].name, utf8 ("\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9"));
    EXPECT_EQ (languages[2].code, "es");
    EXPECT_EQ (languages[2].name, utf8 ("Espa\xc3\xb1ol"));
}

TEST_F (Translation, CodesMatchExactlyAndAnythingElseSelectsEnglish)
{
    // index is the expected position in getLanguages(), where 0 is English.
    struct Case { const char* code; int index; };
    const Case cases[] = {
        { "ru", 1 }, { "es", 2 }, { "en", 0 }, { "EN", 0 }, { "RU", 0 }, { "Es", 0 },
        { "", 0 }, { "de", 0 }, { "ru_RU", 0 }, { " ru", 0 },
    };

    for (const auto& c : cases)
    {
        // Each case starts from Spanish so that a fallback to English is a real switch; for
        // example "de" must move the index from 2 to 0, which a start in English would not show.
        setCurrentLanguage ("es");
        setCurrentLanguage (c.code);
        // currentLanguageIndex is the shared variable itself; the next check confirms
        // getCurrentLanguage reports the code at that same index.
        EXPECT_EQ (currentLanguageIndex, c.index) << c.code;
        EXPECT_EQ (getCurrentLanguage(), getLanguages()[(size_t) c.index].code) << c.code;
    }
}

TEST_F (Translation, ChangeCounterMovesOncePerRealChange)
{
    // The counter is not reset between tests, so every check is relative to the value at the
    // start.
    const auto start = getLanguageChangeCount();

    setCurrentLanguage ("ru");
    // Selecting the language that is already current is not a change, so two calls to "ru" add
    // only 1.
    setCurrentLanguage ("ru");
    EXPECT_EQ (getLanguageChangeCount(), start + 1);

    // "EN" resolves to index 0, which differs from Russian, so it counts as a change and the total
    // becomes start + 2.
    setCurrentLanguage ("EN"); // upper case is no code: English
    EXPECT_EQ (currentLanguageIndex, 0);
    EXPECT_EQ (getLanguageChangeCount(), start + 2);

    // "xx" resolves to English, which is already current, and "en" likewise, so the counter counts
    // changes of the resolved index, not calls: it stays at start + 2.
    setCurrentLanguage ("xx"); // English already
    setCurrentLanguage ("en");
    EXPECT_EQ (getLanguageChangeCount(), start + 2);
    // The counter variable and its getter must agree.
    EXPECT_EQ (languageChangeCount, getLanguageChangeCount());

    setCurrentLanguage ("es");
    // Spanish then Russian are two real changes, giving start + 4.
    setCurrentLanguage ("ru");
    EXPECT_EQ (getLanguageChangeCount(), start + 4);
}

//==============================================================================
TEST_F (Translation, LooksUpTheCurrentLanguageAndFallsBackToTheKey)
{
    // expected is a juce::String so the non-English cases can be built with utf8.
    struct Case { const char* code; const char* key; juce::String expected; };
    const Case cases[] = {
        { "en", "Cancel", "Cancel" },
        { "ru", "Cancel", utf8 ("\xd0\x9e\xd1\x82\xd0\xbc\xd0\xb5\xd0\xbd\xd0\xb0") },
        { "es", "Cancel", "Cancelar" },
        { "es", "Version {version}", utf8 ("Versi\xc3\xb3n {version}") },
        { "ru", "Version {version}", utf8 ("\xd0\x92\xd0\xb5\xd1\x80\xd1\x81\xd0\xb8\xd1\x8f {version}") },
        { "en", "No such text in any table", "No such text in any table" },
        { "ru", "No such text in any table", "No such text in any table" },
        { "es", "No such text in any table", "No such text in any table" },
        { "es", "cancel", "cancel" }, // keys are case-sensitive
        { "ru", "", "" },
    };

    for (const auto& c : cases)
    {
        // The language is set per case; a key missing from a table comes back unchanged in every
        // language, and an empty key gives an empty text.
        setCurrentLanguage (c.code);
        EXPECT_EQ (tr (c.key), c.expected) << c.code << ": " << c.key;
    }
}

TEST_F (Translation, FillsPlaceholdersInEveryLanguage)
{
    struct Case { const char* code; juce::String expected; };
    const Case cases[] = {
        { "en", "Downloading: 3.2 of 10.0 MB" },
        { "ru", utf8 ("\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb0: 3.2 \xd0\xb8\xd0\xb7 10.0 \xd0\x9c\xd0\x91") },
        { "es", "Descargando: 3.2 de 10.0 MB" },
    };

    for (const auto& c : cases)
    {
        setCurrentLanguage (c.code);
        // Fills are applied to the translated text, so each translation must still hold {done} and
        // {total}; the numbers are inserted exactly as given.
        EXPECT_EQ (tr ("Downloading: {done} of {total} MB", { { "done", "3.2" }, { "total", "10.0" } }), c.expected) << c.code;
    }
}

TEST_F (Translation, FillsReplaceEveryOccurrenceInListOrderAndLeaveOthersAlone)
{
    // Every {a} is replaced; {b} becomes the literal "{c}", and since c has no fill, both {c} are
    // left as they stand.
    EXPECT_EQ (tr ("{a} and {a}, {b} stays {c}", { { "a", "x" }, { "b", "{c}" } }), "x and x, {c} stays {c}");
    // Fills run in list order over the growing text: {b} first becomes {c}, which the later fill
    // for c then turns into "y".
    EXPECT_EQ (tr ("{b}", { { "b", "{c}" }, { "c", "y" } }), "y");
    // An empty fill list leaves the placeholder in the text.
    EXPECT_EQ (tr ("Saved to Music/TEMOLAN: {file}", {}), "Saved to Music/TEMOLAN: {file}");

    setCurrentLanguage ("es");
    // The placeholder survives translation, so the Spanish table's text receives the fill.
    EXPECT_EQ (tr ("Exporting... {p} %   (click Export again to cancel)", { { "p", "42" } }),
               "Exportando... 42 %   (pulse Exportar otra vez para cancelar)");
}

//==============================================================================
struct EnvironmentGuard
{
    // The names are listed in the order the system language is looked up.
    const char* names[3] = { "LC_ALL", "LC_MESSAGES", "LANG" };
    // saved and had are kept apart so the destructor can tell an unset variable from one set to an
    // empty string.
    std::string saved[3];
    bool had[3] {};

    // Snapshot taken at construction, before any case changes the environment.
    EnvironmentGuard()
    {
        for (int i = 0; i < 3; ++i)
            if (auto* value = std::getenv (names[i]))
            {
                had[i] = true;
                saved[i] = value;
            }
    }

    // Restores each variable to its snapshot and removes those that were unset, so values set by
    // set() do not leak past the guard.
    ~EnvironmentGuard()
    {
        for (int i = 0; i < 3; ++i)
            if (had[i])
                setenv (names[i], saved[i].c_str(), 1);
            else
                unsetenv (names[i]);
    }

    // A null argument unsets the variable while an empty string sets it to empty; the cases below
    // use both, since they are told apart. setenv and unsetenv are the POSIX calls.
    void set (const char* lcAll, const char* lcMessages, const char* lang)
    {
        const char* values[] = { lcAll, lcMessages, lang };

        for (int i = 0; i < 3; ++i)
            if (values[i] == nullptr)
                unsetenv (names[i]);
            else
                setenv (names[i], values[i], 1);
    }
};

TEST (SystemLanguage, ReadFromLcAllThenLcMessagesThenLang)
{
    // code is the two-letter code expected from getSystemLanguageCode.
    struct Case { const char* lcAll; const char* lcMessages; const char* lang; const char* code; };
    // LC_ALL wins when set and non-empty, an empty one is passed over to LC_MESSAGES, and LANG
    // comes last; the code is the lower-cased first two letters, so "RU_ru" gives "ru" and
    // "de_AT@euro" gives "de", a code outside the table. "C", "C.UTF-8" and "POSIX" give "en", and
    // "C" in LC_ALL ends the search even with LC_MESSAGES set; values too short or without letters
    // also give "en".
    const Case cases[] = {
        { "ru_RU.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8", "ru" },
        { nullptr, "es_ES.UTF-8", "ru_RU.UTF-8", "es" },
        { "", "es_MX", "ru_RU.UTF-8", "es" },
        { nullptr, nullptr, "ru_RU.UTF-8", "ru" },
        { nullptr, "", "de_AT@euro", "de" },
        { nullptr, nullptr, "RU_ru", "ru" },
        { nullptr, nullptr, "es", "es" },
        { "C", "ru_RU.UTF-8", nullptr, "en" },
        { "C.UTF-8", nullptr, nullptr, "en" },
        { nullptr, nullptr, "POSIX", "en" },
        { nullptr, nullptr, nullptr, "en" },
        { nullptr, nullptr, "x", "en" },
        { nullptr, nullptr, "1234", "en" },
    };

    // Declared before the loop so the environment is restored once, after all cases, even when a
    // check fails.
    EnvironmentGuard guard;

    for (const auto& c : cases)
    {
        guard.set (c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ (getSystemLanguageCode(), c.code)
            << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcMessages ? c.lcMessages : "-") << " / " << (c.lang ? c.lang : "-");
    }
}

//==============================================================================
TranslationMap parse (const std::string& text)
{
    // The size is passed explicitly, so the parser reads exactly the string's bytes.
    return parseTranslations (text.data(), text.size());
}

struct ParserCase
{
    // what describes the case and is all PrintTo prints, so a failure message shows the
    // description instead of the whole table and map.
    const char* what;
    std::string table;
    TranslationMap expected;
};

void PrintTo (const ParserCase& c, std::ostream* os) { *os << c.what; }

class TranslationParser : public ::testing::TestWithParam<ParserCase> {};

TEST_P (TranslationParser, ReadsTheTableFormat)
{
    const auto& c = GetParam();
    EXPECT_EQ (parse (c.table), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Cases, TranslationParser, ::testing::Values (
    ParserCase { "CR LF lines", "\"a\" = \"1\"\r\n\"b\" = \"2\"\r\n", { { "a", "1" }, { "b", "2" } } },
    ParserCase { "LF lines", "\"a\" = \"1\"\n\"b\" = \"2\"", { { "a", "1" }, { "b", "2" } } },
    ParserCase { "lone CR lines", "\"a\" = \"1\"\r\"b\" = \"2\"\r", { { "a", "1" }, { "b", "2" } } },
    ParserCase { "mixed and blank lines", "\r\n\n\"a\" = \"1\"\r\r\n\n\"b\" = \"2\"", { { "a", "1" }, { "b", "2" } } },
    ParserCase { "comments, also indented", "# \"x\" = \"y\"\n   \t# \"z\" = \"w\"\n\"a\" = \"1\"", { { "a", "1" } } },
    ParserCase { "a hash inside a key is no comment", "\"#a\" = \"1\"", { { "#a", "1" } } },
    ParserCase { "lines without quotes", "just words\na = 1\n\"a\" = \"1\"", { { "a", "1" } } },
    ParserCase { "key without translation", "\"a\"\n\"b\" = \n\"c\" = \"3\"", { { "c", "3" } } },
    ParserCase { "empty translation", "\"a\" = \"\"\n\"b\" = \"2\"", { { "b", "2" } } },
    ParserCase { "empty key", "\"\" = \"1\"\n\"b\" = \"2\"", { { "b", "2" } } },
    ParserCase { "repeated key keeps the last", "\"a\" = \"1\"\n\"a\" = \"2\"\n\"a\" = \"\"", { { "a", "2" } } },
    ParserCase { "escapes", "\"a\\nb\" = \"c\\\"d\\\\e\\qf\"", { { "a\nb", "c\"d\\eqf" } } },
    ParserCase { "escaped quotes inside a key", "\"REMOVED FROM \\\"S\\\" - NOW\" = \"X \\\"S\\\" - Y\"",
                 { { "REMOVED FROM \"S\" - NOW", "X \"S\" - Y" } } },
    ParserCase { "unclosed translation runs to the end of the line", "\"a\" = \"bc\n\"d\" = \"e\"", { { "a", "bc" }, { "d", "e" } } },
    ParserCase { "unclosed key has no translation", "\"abc = x\n\"d\" = \"e\"", { { "d", "e" } } },
    ParserCase { "backslash ending the line stays", "\"a\" = \"b\\\n\"c\" = \"d\\\\\"", { { "a", "b\\" }, { "c", "d\\" } } },
    ParserCase { "text around the quoted strings is ignored", "x\"a\"anything\"b\" trailing \"c\"", { { "a", "b" } } },
    ParserCase { "any separator", "\"a\"\"1\"\n\"b\":\"2\"", { { "a", "1" }, { "b", "2" } } },
    ParserCase { "UTF-8 text", "\"Cancel\" = \"\xd0\x9e\xd1\x82\xd0\xbc\xd0\xb5\xd0\xbd\xd0\xb0\"",
                 { { "Cancel", utf8 ("\xd0\x9e\xd1\x82\xd0\xbc\xd0\xb5\xd0\xbd\xd0\xb0") } } },
    ParserCase { "empty input", "", {} }),
    test::NamedAfterPrintTo());

TEST (TranslationParserBadInput, NullOrBrokenBytesGiveNoEntriesWithoutCrashing)
{
    // A null pointer must not be read even when the size claims 100 bytes.
    EXPECT_TRUE (parseTranslations (nullptr, 0).empty());
    EXPECT_TRUE (parseTranslations (nullptr, 100).empty());

    // Invalid UTF-8 inside the first entry and on a line of its own must not stop the parser from
    // reaching the entry "b".
    const std::string broken ("\"a\" = \"\xff\xfe\xc3\"\n\xe2\x82\n\"b\" = \"2\"");
    const auto map = parseTranslations (broken.data(), broken.size());
    // Only "b" is checked because the decoded value of the broken entry is not fixed.
    EXPECT_EQ (map.count ("b"), 1u);

    // 64 backslashes hold no quote, so no entry can start.
    const std::string onlyCuts (64, '\\');
    EXPECT_TRUE (parseTranslations (onlyCuts.data(), onlyCuts.size()).empty());
}

TEST (TranslationParserBadInput, LongLinesAreReadInOnePass)
{
    // A megabyte on one line (and one without any line break at all) used to take
    // minutes: every character was appended to, and looked up in, a UTF-8 string.
    const std::string key (1 << 19, 'k'), value (1 << 19, 'v');
    // Key and value are each 2^19 = 524288 characters, followed by one ordinary entry that must
    // still be read.
    const auto map = parse ("\"" + key + "\" = \"" + value + "\"\r\n\"b\" = \"2\"");
    ASSERT_EQ (map.size(), 2u);
    EXPECT_EQ (map.at (juce::String (key)), juce::String (value));

    // An opening quote followed by 2^20 backslashes is an unclosed key with no translation, so
    // nothing is stored.
    const std::string escapes (1 << 20, '\\');
    EXPECT_TRUE (parse ("\"" + escapes).empty());

    // 2^20 quotes form only empty strings, and empty keys are dropped, so the map stays empty.
    const std::string quotes (1 << 20, '"');
    EXPECT_TRUE (parse (quotes).empty());
}

TEST (ReadQuotedText, ReadsFromTheOpeningQuoteAndMovesPastTheClosingOne)
{
    // start is the index of the opening quote; end is where position must be left: just past the
    // closing quote, or at the line's length when the text is unclosed.
    struct Case { const char* line; int start; const char* text; int end; };
    // For "\"abc\" = \"x\"" from 0 the closing quote is at index 4, so position ends at 5; from 8
    // it reads "x" and ends at 11. A start of 3 on "\"x\"" is already at the end and gives an
    // empty text, 99 is pulled back to the length 3, and -4 reads as if from 0.
    const Case cases[] = {
        { "\"abc\" = \"x\"", 0, "abc", 5 },
        { "\"abc\" = \"x\"", 8, "x", 11 },
        { "  \"a\\\"b\" rest", 2, "a\"b", 8 },
        { "\"a\\nb\"", 0, "a\nb", 6 },
        { "\"unclosed", 0, "unclosed", 9 },
        { "\"ends in \\", 0, "ends in \\", 10 },
        { "\"\"", 0, "", 2 },
        { "\"x\"", 3, "", 3 },
        { "\"x\"", 99, "", 3 },
        { "\"x\"", -4, "x", 3 },
    };

    for (const auto& c : cases)
    {
        int position = c.start;
        EXPECT_EQ (readQuotedText (c.line, position), utf8 (c.text)) << c.line << " from " << c.start;
        EXPECT_EQ (position, c.end) << c.line << " from " << c.start;
    }
}

//==============================================================================
// Every text the interface passes to tr (captions in the upper case they are looked up in).
const char* const interfaceTexts[] = {
    // Parameter choices
    "Fast",
    "Off",
    "Linked",
    "Mid",
    "Side",
    // Presets and preset categories
    "Init",
    "Female Vocal",
    "Male Vocal",
    "Rap & Spoken",
    "Podcast & Speech",
    "Choir & Backing",
    "Bright & Airy",
    "Gentle Touch",
    "Mix Bus & Master",
    "Tools & Listen",
    "Voice Over",
    // Parameter controls
    "Cancel",
    "Enter Value...",
    "Enter a new value:",
    "Host",
    "Reset to Default",
    // Knobs and their tooltips
    "Hold",
    "Range",
    "How loud a sibilant must be, against the whole voice, before it is turned down. Lower catches more.",
    "Where the sibilance band starts. Around 4 to 5 kHz for most voices, higher for bright female voices.",
    "The most a sibilant is turned down, in dB.",
    "Split turns down only the hiss of the sibilant; Wide turns down the whole voice for a moment.",
    "Band plays only the sibilance band, to find the s. Removed plays only what is taken away: if you hear the voice in it, it is too much.",
    "How firmly a sibilant above the threshold is turned down.",
    "How fast the turn-down starts. TEMOLAN looks 1.5 ms ahead, so even a fast attack keeps the start of the s.",
    "How fast the sound comes back after a sibilant.",
    "How long the turn-down stays before it is released.",
    "Linked turns both sides down together. Mid works on the centre (a lead voice), Side on the sides (doubles, reverb).",
    "Auto picks Linear here. Fast is a light filter; Linear keeps the phase of the voice untouched.",
    "Output level, after TEMOLAN.",
    "output",
    // Section and card captions (shown in capitals)
    "SIBILANCE",
    "REDUCTION",
    "DETECTOR",
    "OUTPUT",
    "DE-ESS",
    "ADVANCED",
    "MODE",
    "LISTEN",
    "STEREO",
    "PHASE",
    "S - SH",
    // Status line
    "BYPASS IS ON - NOTHING IS PROCESSED",
    "Sibilance",
    "LISTENING TO WHAT GOES",
    "RATE NOT SUPPORTED - THE SOUND PASSES UNCHANGED",
    "LISTENING TO THE BAND",
    // Canvas
    "DRAG THE BAND TO SET FREQUENCY - DRAG THE LINE TO SET THRESHOLD",
    "SIBILANCE LEVEL VS THRESHOLD - LAST 8 S",
    "SIBILANCE RIBBON",
    "your voice in time - every s / sh is lit with the dB it lost",
    "input",
    "removed",
    "voice",
    "before",
    "after",
    // Settings menu
    "Interface Size",
    "Fit to Screen ({p} %)",
    "The folder could not be shown. It is here: {path}",
    "Language",
    "Open Recordings Folder",
    "Open User Preset Folder",
    "Recording Format",
    "Reset Module Layout",
    "Show Tooltips",
    "About TEMOLAN",
    "Check for updates...",
    "Check for updates automatically",
    // Module cards
    "Collapse or open this module",
    "Split: only the hiss\nWide: whole voice",
    // Spectrum panel
    "TEMOLAN works from 44.1 to 192 kHz: at this sample rate the sound passes unchanged",
    "S - SH BAND",
    "Frequency: where the sibilance band starts. Drag it left or right; double-click to reset.",
    "Band top: where the sibilance band ends. Drag it left or right; double-click to reset.",
    "The sibilance band. Drag it to move Frequency and the band top together; double-click to reset both.",
    "Threshold: sibilants louder than this are turned down. Drag the line up or down; double-click to reset.",
    "The spectrum of the voice: the thin line is the input, the bright line the output, the amber area what is taken away. Drag the edges of the amber band to set where sibilants are listened for, and the dashed line to set the threshold.",
    // Detector and ribbon panels
    "THRESHOLD",
    "Play a voice to see its sibilants",
    "The sibilance level against the threshold over the last 8 seconds. Peaks above the line are turned down.",
    "now",
    "left alone",
    "Your voice in time, the last 8 seconds: the voice in blue, each sibilant in amber - pale as it came in, bright as it leaves. The tag above a sibilant is the dB it lost.",
    // Reduction panel
    "Esses tamed",
    "Average cut",
    "Deepest cut",
    "Latency",
    "How much of the sibilance band is taken away now, and how TEMOLAN has worked so far. Click to reset the numbers.",
    "REMOVED FROM \"S\" - NOW",
    "Vowels touched",
    "click the numbers to reset",
    // Level meters
    "Input level (dBFS), before TEMOLAN. Keep it below -6 dB; red means the input is overloaded. Click to reset.",
    "Output level (dBFS). The number is the highest peak; it turns red when the signal exceeds 0 dBFS. Click to reset.",
    // Header bar
    "Bypass is on: nothing is processed. Click to turn the processing back on.",
    "(no user presets yet)",
    "Add this preset to your favourites",
    "Audio input activity",
    "Browse presets",
    "Bypass: compare with the original sound",
    "Copy",
    "Factory",
    "Name for the new user preset:",
    "Next preset",
    "Preset modified - click to browse or save",
    "Previous preset",
    "Redo",
    "Rescan User Presets",
    "Reset the settings to the Init preset. Output stays as it is",
    "Save",
    "Save Preset",
    "Save Preset As...",
    "Save the current settings as a user preset",
    "Settings",
    "Show or hide the preset panel",
    "The preset could not be saved to",
    "Undo",
    "User",
    "User guide",
    "Compare two settings: press to switch between A and B",
    "Copy these settings to the other side",
    "Lights while TEMOLAN hears a sibilant and turns it down",
    // Preset browser
    "PRESETS",
    "+ Save as...",
    "All",
    "Find a preset by name",
    "Every preset, by category",
    "The presets you marked with the heart",
    "The presets you saved yourself",
    "Favorites",
    "Search presets...",
    // About and guide overlays
    "Close",
    "Version {version}",
    "Website",
    "Support",
    "Smart sibilance control.",
    "All rights reserved.",
    // Source bar
    "Audio file",
    "Cannot open file",
    "Export",
    "Export processed audio",
    "Export: render the file through the current settings into a new WAV file",
    "Exporting...",
    "Exporting... {p} %   (click Export again to cancel)",
    "Live input",
    "Loop the file",
    "Open an audio file",
    "Open an audio file (or drag one onto the window)",
    "Open an audio file first. The export renders that file through the current settings.",
    "Play / pause (Space)",
    "Process an audio file: a voice track or a song",
    "Process the microphone or line input",
    "Record",
    "Stop and return to the start",
    "Microphone on or off. Use headphones: speakers feed back into the microphone",
    "The microphone is on. Use headphones: speakers feed back into it",
    "The microphone is off: click the microphone button",
    "Audio Settings",
    "Choose the audio output and input device, sample rate and buffer size",
    "No input is active: open Audio Settings and turn one on",
    "Record (R): what you hear goes straight into a new file in Music/TEMOLAN",
    "Saved to Music/TEMOLAN: {file}",
    "TEMOLAN works from 44.1 to 192 kHz. This file is {rate} Hz, so it would be exported unchanged.",
    "Drop a voice track here, or click to open one (WAV, MP3, FLAC, OGG, AIFF, WMA)",
    "samples",
    "No audio device: open Audio Settings",
    // Update overlay
    "Later",
    "Update",
    "UPDATE",
    "Download page",
    "Download the new version, install it and start TEMOLAN again",
    "Open the TEMOLAN page on the BRINDLEMOSSCOVE website in your browser",
    "Skip this version",
    "Do not offer this version again. The next one is offered as usual.",
    "Checking for updates...",
    "TEMOLAN {version} is available",
    "TEMOLAN is up to date",
    "The update check did not work",
    "Downloading: {done} of {total} MB",
    "You have the latest version: TEMOLAN {version}.",
    "You have TEMOLAN {version}.",
    "Update downloads the new version, closes TEMOLAN, installs it and starts TEMOLAN again. Windows asks for your permission to install.",
    "Your DAW holds the plug-in while it runs, so TEMOLAN does not install the update itself. The button opens the download page; close the DAW before you install.",
    "This copy runs from its own folder (the portable ZIP), so TEMOLAN does not install the update itself. The button opens the download page.",
    "The update list could not be read. Check the internet connection and try again.",
    "The update list on the website could not be verified, so no update is offered.",
    "The installer has started. TEMOLAN closes now and starts again when it is done.",
    "The installer could not be started. Nothing was changed.",
    "The download did not finish. Check the internet connection and try again.",
    "The downloaded file is not the one the signed list names: it was incomplete or changed on the way. Nothing was installed.",
    "The update is not signed by BRINDLEMOSSCOVE: it was not installed.",
    "The update's signature could not be checked: Windows could not reach the certificate service. Nothing was installed. Try again later.",
    "The update could not be saved in the temporary folder. Nothing was installed.",
    "The download was cancelled.",
};

// Letter case without the C library's locale, which may know no Cyrillic: Latin, the
// Latin-1 letters of Spanish and the Russian alphabet.
bool isLowerCaseLetter (juce::juce_wchar c)
{
    // The code points are compared directly, so the result does not depend on the C library's
    // locale; 0xdf to 0xff covers the lower-case Latin-1 letters and 0x430 to 0x45f the lower-case
    // Cyrillic ones.
    return (c >= 'a' && c <= 'z') || (c >= 0xdf && c <= 0xff && c != 0xf7) || (c >= 0x430 && c <= 0x45f);
}

bool isUpperCaseLetter (juce::juce_wchar c)
{
    // The upper-case counterparts; digits, spaces and punctuation fall in neither set.
    return (c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7) || (c >= 0x400 && c <= 0x42f);
}

/** Holds letters, none of them lower case. */
bool isInCapitals (const juce::String& text)
{
    // anyLetter stops a text with no letters at all, such as "1234" or " - ", from counting as a
    // caption; "S - SH" counts.
    bool anyLetter = false;

    // Walks the text character by character through its UTF-8 pointer, so each Cyrillic letter is
    // one value.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (isLowerCaseLetter (*p))
            return false;

        anyLetter = anyLetter || isUpperCaseLetter (*p);
    }

    return anyLetter;
}

juce::StringArray placeholdersOf (const juce::String& text)
{
    juce::StringArray names;

    // Each '{' is paired with the first '}' after it, so "{a{b}" yields both "{a{b}" and "{b}"; a
    // '{' with no later '}' adds nothing.
    for (int open = text.indexOfChar ('{'); open >= 0; open = text.indexOfChar (open + 1, '{'))
        if (auto close = text.indexOfChar (open, '}'); close > open)
            names.add (text.substring (open, close + 1));

    // Sorted case-sensitively so only the set of names and their repeats matter, not their order
    // in the sentence.
    names.sort (false);
    return names;
}

int countOf (const juce::String& text, const juce::String& part)
{
    int count = 0;

    // The next search starts after the whole match, so occurrences do not overlap: "\r\n\r\n"
    // counts two "\r\n".
    for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + part.length(), part))
        ++count;

    return count;
}

juce::MemoryBlock readResource (const char* fileName)
{
    juce::MemoryBlock block;
    // If the file cannot be read the block stays empty, which the caller's size check then
    // reports.
    juce::File (TEMOLAN_RESOURCES_DIR).getChildFile (fileName).loadFileAsData (block);
    return block;
}

TEST (TranslationTables, EveryInterfaceTextHasATranslationInBothTables)
{
    const auto& maps = getTranslationMaps();
    // The maps are indexed like getLanguages(); the English map is empty because the keys are the
    // English texts themselves.
    EXPECT_TRUE (maps[0].empty());

    for (auto* key : interfaceTexts)
        for (int language : { 1, 2 })
            EXPECT_EQ (maps[(size_t) language].count (key), 1u) << getLanguages()[(size_t) language].code << ": " << key;
}

TEST (TranslationTables, TranslationsKeepPlaceholdersLineBreaksSeparatorsAndQuotes)
{
    const auto& maps = getTranslationMaps();

    for (int language : { 1, 2 })
    {
        for (const auto& [key, translation] : maps[(size_t) language])
        {
            // The language code and key are attached to every failure inside this entry's checks.
            SCOPED_TRACE ((getLanguages()[(size_t) language].code + ": " + key).toStdString());

            // The same placeholder names, with the same repeats, must appear so that fills still
            // find them after translation.
            EXPECT_EQ (placeholdersOf (translation), placeholdersOf (key));
            // Line breaks, " - " separators and quoted "S" must appear as often as in the key.
            EXPECT_EQ (countOf (translation, "\n"), countOf (key, "\n"));
            EXPECT_EQ (countOf (translation, " - "), countOf (key, " - "));
            EXPECT_EQ (countOf (translation, "\"S\""), countOf (key, "\"S\""));
            // No leading or trailing whitespace in a translation.
            EXPECT_EQ (translation.trim(), translation);

            // Captions are looked up in capitals and shown as translated.
            if (isInCapitals (key))
            {
                // A key in capitals is a caption, so its translation must be in capitals too.
                EXPECT_TRUE (isInCapitals (translation));
            }
        }
    }
}

TEST (TranslationTables, BothTablesHoldTheSameKeysAndLoseNoLine)
{
    const auto& maps = getTranslationMaps();

    std::set<juce::String> russianKeys, spanishKeys;
    for (const auto& entry : maps[1]) russianKeys.insert (entry.first);
    for (const auto& entry : maps[2]) spanishKeys.insert (entry.first);
    // Any key present in only one table fails here.
    EXPECT_EQ (russianKeys, spanishKeys);

    // Pairs each map index with the table file read from the resources directory.
    for (auto [language, fileName] : { std::pair { 1, "ru.txt" }, std::pair { 2, "es.txt" } })
    {
        SCOPED_TRACE (fileName);
        const auto bytes = readResource (fileName);
        ASSERT_GT (bytes.getSize(), 0u);

        // The embedded table is the file in the source tree.
        EXPECT_EQ (parseTranslations (static_cast<const char*> (bytes.getData()), bytes.getSize()), maps[(size_t) language]);

        const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
        // Every "\n" must be part of a "\r\n", which holds exactly when the two counts are equal.
        EXPECT_EQ (countOf (text, "\r\n"), countOf (text, "\n")) << "every line ends in CR LF";
        // The file must not start with a byte order mark (U+FEFF).
        EXPECT_FALSE (text.startsWithChar ((juce::juce_wchar) 0xfeff));

        int entryLines = 0;
        juce::StringArray lines;
        // addLines splits on CR LF, so no line keeps a trailing "\r".
        lines.addLines (text);

        for (const auto& line : lines)
        {
            // Skips the same lines the parser ignores: comments, even indented ones, and lines
            // with no quote.
            if (line.trimStart().startsWithChar ('#') || ! line.containsChar ('"'))
                continue;

            ++entryLines;

            // Every entry line is exactly "key" = "translation".
            int position = line.indexOfChar ('"');
            // readQuotedText leaves position just past the key's closing quote.
            const auto key = readQuotedText (line, position);
            // The four characters there must be a space, an equals sign, a space and the
            // translation's opening quote.
            EXPECT_EQ (line.substring (position, position + 4), " = \"") << line;
            // Moves position onto that opening quote so the translation is read next.
            position += 3;
            readQuotedText (line, position);
            // Nothing may follow the translation's closing quote.
            EXPECT_EQ (position, line.length()) << line;
            EXPECT_TRUE (key.isNotEmpty()) << line;
        }

        // The map collapses repeated keys and drops empty entries, so a count differing from the
        // number of entry lines shows a repeated or lost entry.
        EXPECT_EQ ((size_t) entryLines, maps[(size_t) language].size()) << "an entry line was dropped or repeated";
    }
}

//==============================================================================
struct GuideCase
{
    const char* code;
    // crlf tells whether that language's guide ends its lines in CR LF or in LF alone.
    bool crlf;
    const char* titleStart;
};

void PrintTo (const GuideCase& c, std::ostream* os) { *os << c.code; }

// Deriving from Translation resets the language to English before and after each guide case.
class Guide : public Translation, public ::testing::WithParamInterface<GuideCase> {};

TEST_P (Guide, HasTheGuideForm)
{
    const auto& c = GetParam();
    setCurrentLanguage (c.code);
    const auto text = getGuideText();
    // The size is measured in UTF-8 bytes, which must fall between 4000 and 8192.
    const auto bytes = text.getNumBytesAsUTF8();

    EXPECT_GE (bytes, 4000u);
    EXPECT_LE (bytes, 8192u);
    EXPECT_FALSE (text.startsWithChar ((juce::juce_wchar) 0xfeff));

    const auto lineFeeds = countOf (text, "\n");
    // More than 20 line feeds, so the guide has real length beyond the title and introduction.
    EXPECT_GT (lineFeeds, 20);

    // With crlf every line feed follows a CR; without it, no CR may appear anywhere.
    if (c.crlf)
        EXPECT_EQ (countOf (text, "\r\n"), lineFeeds);
    else
        EXPECT_FALSE (text.containsChar ('\r'));

    juce::StringArray lines;
    lines.addLines (text);

    ASSERT_GT (lines.size(), 3);
    EXPECT_TRUE (lines[0].startsWith (utf8 (c.titleStart))) << lines[0];
    EXPECT_TRUE (lines[0].contains ("TEMOLAN"));
    // The title is followed by one blank line and then the introduction.
    EXPECT_TRUE (lines[1].isEmpty());
    EXPECT_TRUE (lines[2].isNotEmpty()) << "the introduction";
    EXPECT_TRUE (text.endsWith (c.crlf ? "\r\n" : "\n"));

    int headings = 0, steps = 0, items = 0;

    // Scanning starts after the introduction; each line is checked for trailing blanks and tallied
    // as a heading, step or list item.
    for (int i = 3; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        EXPECT_EQ (line, line.trimEnd()) << "trailing blanks in line " << i;

        // A heading is a line with letters and none in lower case, and must stand between a blank
        // line and its text.
        if (isInCapitals (line))
        {
            ++headings;
            EXPECT_TRUE (lines[i - 1].isEmpty()) << "a heading starts a block: " << line;
            EXPECT_TRUE (lines[i + 1].isNotEmpty()) << "a heading is followed by its text: " << line;
        }

        // A step is a line starting with one digit, a dot and a space, such as "1. ".
        if (line.length() > 3 && juce::CharacterFunctions::isDigit (line[0]) && line.substring (1, 3) == ". ")
            ++steps;

        // A list item starts with a dash and a space.
        if (line.startsWith ("- "))
            ++items;
    }

    EXPECT_GE (headings, 5);
    EXPECT_GE (steps, 4);
    EXPECT_GE (items, 10);
}

// The Russian guide is the one expected with LF-only line ends; the title starts are given as
// UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P (Languages, Guide, ::testing::Values (
    GuideCase { "en", true, "TEMOLAN User Guide" },
    GuideCase { "ru", false, "\xd0\xa0\xd1\x83\xd0\xba\xd0\xbe\xd0\xb2\xd0\xbe\xd0\xb4\xd1\x81\xd1\x82\xd0\xb2\xd0\xbe" },
    GuideCase { "es", true, "Gu\xc3\xad" "a del usuario" }),
    test::NamedAfterPrintTo());

TEST_F (Translation, GuideFollowsTheLanguageWithEnglishAsTheDefault)
{
    // The fixture has just selected English, so this is the English guide.
    const auto english = getGuideText();

    setCurrentLanguage ("ru");
    const auto russian = getGuideText();
    setCurrentLanguage ("es");
    const auto spanish = getGuideText();

    // Each language must yield its own guide.
    EXPECT_NE (english, russian);
    EXPECT_NE (english, spanish);
    EXPECT_NE (russian, spanish);

    // An index outside the table must make both the guide and tr fall back to English.
    currentLanguageIndex = 7; // never set so, but the guide still has an answer
    EXPECT_EQ (getGuideText(), english);
    EXPECT_EQ (tr ("Cancel"), "Cancel");
}
} // namespace
