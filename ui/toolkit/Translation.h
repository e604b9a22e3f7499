#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace temolan
{
/** One interface language: its code ("en") and its name as the language menu shows it,
    in its own script. */
struct UiLanguage
{
    juce::String code;
    juce::String name;
};

/** English text to translated text; keys compare exactly (code-point order, case-sensitive). */
using TranslationMap = std::map<juce::String, juce::String>;

/** Placeholder fills of the second form of tr: pairs of name (without braces) and value. */
using TranslationFills = std::vector<std::pair<juce::String, juce::String>>;

/** The language table; the row index is the language index: 0 English, 1 Russian, 2 Spanish. */
const std::vector<UiLanguage>& getLanguages();

/** Index of the current interface language; 0 (English) at start. Written only by
    setCurrentLanguage. Message thread only. */
extern int currentLanguageIndex;

/** Incremented on every real change of currentLanguageIndex, so the editor knows to
    rebuild its interface. */
extern int languageChangeCount;

/** Selects the language whose code matches exactly (case-sensitive); English when none
    does. Setting the language that is already current changes nothing. */
void setCurrentLanguage (const juce::String& code);

/** The code of the current language. */
juce::String getCurrentLanguage();

int getLanguageChangeCount();

/** The two-letter lower-case code of the user's system language, the default of the
    "language" setting. On Linux it is read from LC_ALL, LC_MESSAGES and LANG, the first
    one set; "en" when that names no language (the C or POSIX locale). */
juce::String getSystemLanguageCode();

/** The translation of `key` in the current language; the key itself when the table has
    no entry for it (always in English). */
juce::String tr (const juce::String& key);

/** tr of the key, then for each fill in order every "{name}" replaced by its value. */
juce::String tr (const juce::String& key, const TranslationFills& fills);

/** The three translation maps by language index: [0] empty (English), [1] Russian,
    [2] Spanish, parsed from the embedded tables on first use. */
const std::array<TranslationMap, 3>& getTranslationMaps();

/** The user guide of the current language, decoded from its embedded UTF-8 text. */
juce::String getGuideText();

/** Reads a translation table: UTF-8 lines (LF, CR LF or CR), "#" comment lines, and
    entry lines of two quoted texts, the key and its translation. Lines without a second
    quoted text and entries with an empty key or translation are ignored; a repeated key
    keeps its last translation. */
TranslationMap parseTranslations (const char* utf8, size_t numBytes);

/** Reads the quoted text whose opening double quote is at `position` in `line`.
    A backslash followed by n gives a line feed, followed by any other character that
    character; a backslash that ends the line stays. The text ends at the next unescaped
    double quote and `position` moves past it; without one the text runs to the end of
    the line and `position` moves to the end. */
juce::String readQuotedText (const juce::String& line, int& position);
} // namespace temolan
