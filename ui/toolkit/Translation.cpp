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

    for (int i = 0; i < (int) languages.size(); ++i)
        if (languages[(size_t) i].code == code)
            index = i;

    if (index != currentLanguageIndex)
    {
        currentLanguageIndex = index;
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

    const auto code = locale.substring (0, 2).toLowerCase();

    if (code.length() == 2 && code.containsOnly ("abcdefghijklmnopqrstuvwxyz"))
        return code;

    return "en";
}

namespace
{
TranslationMap parseEmbedded (const char* data, int size)
{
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

    for (const auto& [name, value] : fills)
        text = text.replace ("{" + name + "}", value);

    return text;
}

juce::String getGuideText()
{
    switch (currentLanguageIndex)
    {
        case 1:  return juce::String::fromUTF8 (BinaryData::manual_ru_txt, BinaryData::manual_ru_txtSize);
        case 2:  return juce::String::fromUTF8 (BinaryData::manual_es_txt, BinaryData::manual_es_txtSize);
        default: return juce::String::fromUTF8 (BinaryData::manual_en_txt, BinaryData::manual_en_txtSize);
    }
}

juce::String readQuotedText (const juce::String& line, int& position)
{
    const auto length = line.length();

    if (position < 0)
        position = 0;

    if (position >= length)
    {
        position = length;
        return {};
    }

    auto i = position;

    if (line[i] == '"')
        ++i;

    juce::String text;

    while (i < length)
    {
        const auto c = line[i];

        if (c == '"')
        {
            position = i + 1;
            return text;
        }

        if (c == '\\' && i + 1 < length)
        {
            const auto next = line[i + 1];
            text += (next == 'n') ? juce::juce_wchar ('\n') : next;
            i += 2;
            continue;
        }

        text += c;
        ++i;
    }

    position = length;
    return text;
}

TranslationMap parseTranslations (const char* utf8, size_t numBytes)
{
    TranslationMap map;

    if (utf8 == nullptr || numBytes == 0)
        return map;

    const auto text = juce::String::fromUTF8 (utf8, (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max()));

    juce::StringArray lines;
    juce::String current;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '\r' || c == '\n')
        {
            lines.add (current);
            current.clear();

            if (c == '\r' && *p == '\n')
                ++p;
        }
        else
        {
            current += c;
        }
    }

    lines.add (current);

    for (const auto& line : lines)
    {
        if (line.trimStart().startsWithChar ('#'))
            continue;

        auto position = line.indexOfChar ('"');

        if (position < 0)
            continue;

        const auto key = readQuotedText (line, position);
        const auto translationStart = line.indexOfChar (position, '"');

        if (translationStart < 0)
            continue;

        position = translationStart;
        const auto translation = readQuotedText (line, position);

        if (key.isEmpty() || translation.isEmpty())
            continue;

        map[key] = translation;
    }

    return map;
}
} // namespace temolan
