/*
 * Keeps the interface language as a global index and looks texts up in per-language maps, parsed
 * once from embedded tables. The same index selects the row of getLanguages, the map of
 * getTranslationMaps and the guide in getGuideText, so the three must keep one order.
 * setCurrentLanguage is the only writer of the index and bumps languageChangeCount on each real
 * change, while tr reads the index on every call. Tables are turned into code-point arrays and
 * read line by line into key and translation pairs.
 */
#include "ui/toolkit/Translation.h"

#include "BinaryData.h"

#include <juce_core/juce_core.h>

namespace temolan
{
int currentLanguageIndex = 0;
int languageChangeCount = 0;

const std::vector<UiLanguage>& getLanguages()
{
    static const std::vector<UiLanguage> languages {
        { "en", "English" },
        { "ru", juce::String (juce::CharPointer_UTF8 ("\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9")) },
        { "es", juce::String (juce::CharPointer_UTF8 ("Espa\xc3\xb1ol")) },
    };

    return languages;
}

void setCurrentLanguage (const juce::String& code)
{
    const auto& languages = getLanguages();
    int index = 0;

    // Every row is checked and the last match wins; with no match the index stays 0, English.
    for (int i = 0; i < (int) languages.size(); ++i)
        if (languages[(size_t) i].code == code)
            index = i;

    if (index != currentLanguageIndex)
    {
        currentLanguageIndex = index;
        // Counted only when the index moves, so setting the current language again triggers no
        // rebuild.
        ++languageChangeCount;
    }
}

juce::String getCurrentLanguage()
{
    const auto& languages = getLanguages();
    return languages[(size_t) juce::jlimit (0, (int) languages.size() - 1, currentLanguageIndex)].code;
}

int getLanguageChangeCount()
{
    return languageChangeCount;
}

juce::String getSystemLanguageCode()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE names the language here ("Spanish") instead of giving its code, so read the
    // locale the way the C library does: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    juce::String locale;

    for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        locale = juce::SystemStats::getEnvironmentVariable (name, {});

        if (locale.isNotEmpty())
            break;
    }
#else
    const auto locale = juce::SystemStats::getUserLanguage();
#endif

    // The C and POSIX locales name no language; their messages are English.
    if (locale == "C" || locale.startsWith ("C.") || locale == "POSIX")
        return "en";

    // Example: "es_ES.UTF-8" gives "es"; an unset or empty locale, or one starting "1x", fails the
    // check below and gives "en".
    const auto code = locale.substring (0, 2).toLowerCase();

    if (code.length() == 2 && code.containsOnly ("abcdefghijklmnopqrstuvwxyz"))
        return code;

    return "en";
}

namespace
{
TranslationMap parseEmbedded (const char* data, int size)
{
    // A negative size becomes 0 before the cast to size_t, which would otherwise turn it into a
    // huge count.
    return parseTranslations (data, (size_t) juce::jmax (0, size));
}
} // namespace

const std::array<TranslationMap, 3>& getTranslationMaps()
{
    static const std::array<TranslationMap, 3> maps {
        TranslationMap {},
        parseEmbedded (BinaryData::ru_txt, BinaryData::ru_txtSize),
        parseEmbedded (BinaryData::es_txt, BinaryData::es_txtSize),
    };

    return maps;
}

juce::String tr (const juce::String& key)
{
    const auto& maps = getTranslationMaps();

    // Index 0 holds an empty map, so English returns the key without a lookup; an index outside
    // the maps does the same.
    if (currentLanguageIndex <= 0 || currentLanguageIndex >= (int) maps.size())
        return key;

    const auto& map = maps[(size_t) currentLanguageIndex];

    if (auto found = map.find (key); found != map.end())
        return found->second;

    return key;
}

juce::String tr (const juce::String& key, const TranslationFills& fills)
{
    auto text = tr (key);

    // Fills apply in order, each to every occurrence, and a later fill also sees braces that an
    // earlier value brought in. Example: "{n} presets" with n = 3 and no translation gives "3
    // presets".
    for (const auto& [name, value] : fills)
        text = text.replace ("{" + name + "}", value);

    return text;
}

juce::String getGuideText()
{
    // The cases follow the language indexes; any other index gets the English guide.
    switch (currentLanguageIndex)
    {
        case 1:  return juce::String::fromUTF8 (BinaryData::manual_ru_txt, BinaryData::manual_ru_txtSize);
        case 2:  return juce::String::fromUTF8 (BinaryData::manual_es_txt, BinaryData::manual_es_txtSize);
        default: return juce::String::fromUTF8 (BinaryData::manual_en_txt, BinaryData::manual_en_txtSize);
    }
}

namespace
{
// Lines are read as arrays of code points: indexing a juce::String walks its UTF-8 from the
// start, and appending one character at a time reallocates it, both quadratic on a long line.
using CodePoints = std::vector<juce::juce_wchar>;

CodePoints toCodePoints (const juce::String& text)
{
    CodePoints points;
    points.reserve ((size_t) text.length());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        points.push_back (p.getAndAdvance());

    return points;
}

juce::String toString (const juce::juce_wchar* points, size_t count)
{
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (points)), count);
}

juce::String readQuoted (const juce::juce_wchar* line, int length, int& position)
{
    if (position < 0)
        position = 0;

    if (position >= length)
    {
        position = length;
        return {};
    }

    auto i = position;

    // A leading quote is skipped; a position that holds no quote starts the text right there.
    if (line[i] == '"')
        ++i;

    CodePoints text;

    while (i < length)
    {
        const auto c = line[i];

        if (c == '"')
        {
            position = i + 1;
            return toString (text.data(), text.size());
        }

        // The i + 1 < length test keeps a backslash that ends the line as an ordinary character.
        if (c == '\\' && i + 1 < length)
        {
            const auto next = line[i + 1];
            text.push_back (next == 'n' ? juce::juce_wchar ('\n') : next);
            i += 2;
            continue;
        }

        text.push_back (c);
        ++i;
    }

    position = length;
    return toString (text.data(), text.size());
}

int indexOfQuote (const juce::juce_wchar* line, int length, int from)
{
    for (int i = juce::jmax (0, from); i < length; ++i)
        if (line[i] == '"')
            return i;

    return -1;
}

void readTranslationLine (const juce::juce_wchar* line, int length, TranslationMap& map)
{
    int first = 0;
    while (first < length && juce::CharacterFunctions::isWhitespace (line[first]))
        ++first;

    // Only a line whose first non-blank character is # is a comment; a # later on the line is
    // data.
    if (first < length && line[first] == '#')
        return;

    // Example: for "Save" "Guardar" the key's closing quote is at 5, position moves to 6, the next
    // quote is at 7, and the translation is Guardar.
    auto position = indexOfQuote (line, length, 0);

    if (position < 0)
        return;

    const auto key = readQuoted (line, length, position);
    const auto translationStart = indexOfQuote (line, length, position);

    if (translationStart < 0)
        return;

    position = translationStart;
    const auto translation = readQuoted (line, length, position);

    if (key.isEmpty() || translation.isEmpty())
        return;

    map[key] = translation;
}
} // namespace

juce::String readQuotedText (const juce::String& line, int& position)
{
    const auto points = toCodePoints (line);
    return readQuoted (points.data(), (int) points.size(), position);
}

TranslationMap parseTranslations (const char* utf8, size_t numBytes)
{
    TranslationMap map;

    if (utf8 == nullptr || numBytes == 0)
        return map;

    // The byte count is capped at the largest int, because fromUTF8 takes an int.
    const auto text = toCodePoints (juce::String::fromUTF8 (utf8, (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max())));
    const auto* points = text.data();
    const auto size = (int) text.size();

    for (int start = 0;;)
    {
        auto end = start;
        while (end < size && points[end] != '\r' && points[end] != '\n')
            ++end;

        readTranslationLine (points + start, end - start, map);

        if (end >= size)
            break;

        // A CR directly followed by LF ends one line: in "a\r\nb", end is 1 and the next start is
        // 3, so no empty line appears between; a lone CR or LF counts as one break.
        start = end + ((points[end] == '\r' && end + 1 < size && points[end + 1] == '\n') ? 2 : 1);
    }

    return map;
}
} // namespace temolan
