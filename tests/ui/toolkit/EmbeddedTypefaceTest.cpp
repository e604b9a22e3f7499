#include "InterfaceFontLook.h"

#include "ui/toolkit/EmbeddedTypeface.h"
#include "ui/toolkit/Fonts.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
using namespace temolan;

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The characters whose glyphs the comparisons walk: printable ASCII and the basic Cyrillic block.
std::vector<juce::juce_wchar> comparedCharacters()
{
    std::vector<juce::juce_wchar> characters;

    for (juce::juce_wchar c = 0x20; c <= 0x7e; ++c)
        characters.push_back (c);

    for (juce::juce_wchar c = 0x400; c <= 0x45f; ++c)
        characters.push_back (c);

    return characters;
}

// Texts with kerning pairs ("AV", "To", "Wa", "Ty"), Cyrillic, a U+2212 minus, characters the
// font lacks (a CJK character and one beyond the BMP), control characters and no text at all.
juce::StringArray comparedTexts()
{
    return { "AVATAR To Wave, Typeface 0123 -12.5 dB",
             utf8 ("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\x81\xd0\xb6\xd0\xb8\xd0\xba! \xd0\x93\xd0\x94\xd0\x93 \xd0\xa2\xd0\xb0\xd1\x8f"),
             utf8 ("Threshold \xe2\x88\x92" "6.0 dB  Sibilance"),
             utf8 ("\xe4\xb8\xad \xf0\x9f\x98\x80 LT Yo"),
             "tab\there\nnew line",
             "" };
}

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

bool sameBits (float a, float b)
{
    return bitsOf (a) == bitsOf (b);
}

// A path as its element types and every coordinate, bit for bit.
std::vector<std::uint32_t> pathBits (const juce::Path& path)
{
    std::vector<std::uint32_t> bits;

    for (juce::Path::Iterator i (path); i.next();)
        bits.insert (bits.end(), { (std::uint32_t) i.elementType, bitsOf (i.x1), bitsOf (i.y1), bitsOf (i.x2),
                                   bitsOf (i.y2), bitsOf (i.x3), bitsOf (i.y3) });

    return bits;
}

int pathElementCount (const juce::Path& path)
{
    int count = 0;

    for (juce::Path::Iterator i (path); i.next();)
        ++count;

    return count;
}

struct Positions
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
};

Positions positionsOf (juce::Typeface& face, const juce::String& text)
{
    Positions p;
    face.getGlyphPositions (text, p.glyphs, p.offsets);
    return p;
}

// Equal glyph numbers, and offsets equal to the bit.
::testing::AssertionResult samePositions (const Positions& expected, const Positions& actual)
{
    if (expected.glyphs != actual.glyphs)
        return ::testing::AssertionFailure() << "glyph numbers differ";

    if (expected.offsets.size() != actual.offsets.size())
        return ::testing::AssertionFailure() << expected.offsets.size() << " offsets against " << actual.offsets.size();

    for (int i = 0; i < expected.offsets.size(); ++i)
        if (! sameBits (expected.offsets[i], actual.offsets[i]))
            return ::testing::AssertionFailure() << "offset " << i << ": " << expected.offsets[i] << " against " << actual.offsets[i];

    return ::testing::AssertionSuccess();
}

// Laid out and drawn as Graphics::drawText does, but never taken from JUCE's cache of laid-out
// texts: that cache tells fonts apart by name, style and size only, never by typeface, so it
// would hand the second of two typefaces the first one's glyphs.
void drawUncached (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (g.getCurrentFont(), text, 0.0f, 0.0f, area.getWidth(), false);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);
    glyphs.draw (g);
}

juce::Image pictureOf (const juce::Font& font, const juce::String& text, const juce::AffineTransform& transform)
{
    juce::Image image (juce::Image::ARGB, 360, 80, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (transform);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    drawUncached (g, text, { 2.0f, 2.0f, 356.0f, 76.0f }, juce::Justification::centredLeft);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return true;
}

//==============================================================================
struct Face
{
    const char* name;
    const char* data;
    int size;
    const char* style;
};

void PrintTo (const Face& face, std::ostream* out)
{
    *out << face.name;
}

const Face faces[] = {
    { "Light", BinaryData::OpenSansLight_ttf, BinaryData::OpenSansLight_ttfSize, "Light" },
    { "Regular", BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansRegular_ttfSize, "Regular" },
    { "Semibold", BinaryData::OpenSansSemibold_ttf, BinaryData::OpenSansSemibold_ttfSize, "Semibold" },
};

// Each test starts from new typefaces, so what one test loaded never hides a glyph another
// would load differently.
class EmbeddedTypefaceAgainstJuce : public ::testing::TestWithParam<Face>
{
protected:
    juce::Typeface::Ptr juces = juce::Typeface::createSystemTypefaceFor (GetParam().data, (size_t) GetParam().size);
    juce::Typeface::Ptr ours = makeEmbeddedTypeface (GetParam().data, (size_t) GetParam().size);
};

TEST_P (EmbeddedTypefaceAgainstJuce, NamesAndVerticalMetricsAreJucesToTheBit)
{
    ASSERT_NE (ours, nullptr);
    EXPECT_EQ (juces->getName(), "Open Sans");
    EXPECT_EQ (juces->getStyle(), GetParam().style);
    EXPECT_EQ (ours->getName(), juces->getName());
    EXPECT_EQ (ours->getStyle(), juces->getStyle());

    EXPECT_TRUE (sameBits (ours->getAscent(), juces->getAscent())) << ours->getAscent() << " " << juces->getAscent();
    EXPECT_TRUE (sameBits (ours->getDescent(), juces->getDescent())) << ours->getDescent() << " " << juces->getDescent();
    EXPECT_TRUE (sameBits (ours->getHeightToPointsFactor(), juces->getHeightToPointsFactor()));
    EXPECT_EQ (ours->isHinted(), juces->isHinted());
}

TEST_P (EmbeddedTypefaceAgainstJuce, TextIsLaidOutAsJucesToTheBit)
{
    for (const auto& text : comparedTexts())
    {
        SCOPED_TRACE (text.toStdString());
        const auto expected = positionsOf (*juces, text);
        EXPECT_EQ (expected.glyphs.size(), text.length());
        EXPECT_TRUE (samePositions (expected, positionsOf (*ours, text)));

        const auto width = juces->getStringWidth (text);
        EXPECT_TRUE (sameBits (ours->getStringWidth (text), width)) << ours->getStringWidth (text) << " " << width;
    }

    // The Latin text's kerning pairs move its glyphs: the comparison above covers kerning.
    const auto kerned = positionsOf (*juces, "AV");
    EXPECT_LT (kerned.offsets[1], juces->getStringWidth ("A"));
}

TEST_P (EmbeddedTypefaceAgainstJuce, EveryPairOfCharactersIsSpacedAsJucesToTheBit)
{
    const auto characters = comparedCharacters();
    int kernedPairs = 0;

    for (auto first : characters)
    {
        const auto alone = juces->getStringWidth (juce::String::charToString (first));

        for (auto second : characters)
        {
            const auto pair = juce::String::charToString (first) + juce::String::charToString (second);
            const auto expected = positionsOf (*juces, pair);
            ASSERT_TRUE (samePositions (expected, positionsOf (*ours, pair))) << juce::String::toHexString ((int) first)
                                                                              << " " << juce::String::toHexString ((int) second);
            kernedPairs += expected.offsets[1] != alone ? 1 : 0;
        }
    }

    // Open Sans kerns 524 of these pairs in its 'kern' table (the only kerning JUCE reads):
    // without them this would compare advances only.
    EXPECT_GT (kernedPairs, 400);
}

TEST_P (EmbeddedTypefaceAgainstJuce, EveryGlyphOutlineAndAdvanceIsJucesToTheBit)
{
    int drawnGlyphs = 0;

    for (auto c : comparedCharacters())
    {
        const auto text = juce::String::charToString (c);
        const auto expected = positionsOf (*juces, text);
        const auto actual = positionsOf (*ours, text);
        ASSERT_TRUE (samePositions (expected, actual)) << juce::String::toHexString ((int) c);

        const auto glyph = expected.glyphs[0];
        juce::Path expectedPath, actualPath;
        EXPECT_EQ (ours->getOutlineForGlyph (glyph, actualPath), juces->getOutlineForGlyph (glyph, expectedPath));
        EXPECT_EQ (pathBits (actualPath), pathBits (expectedPath)) << "glyph " << glyph;
        EXPECT_EQ (actualPath.isUsingNonZeroWinding(), expectedPath.isUsingNonZeroWinding());
        drawnGlyphs += pathElementCount (expectedPath) > 0 ? 1 : 0;
    }

    // Every glyph but the space's has a shape, so the outlines compared are not empty ones.
    EXPECT_EQ (drawnGlyphs, (int) comparedCharacters().size() - 1);
}

TEST_P (EmbeddedTypefaceAgainstJuce, TextIsDrawnAsWithJucesTypefaceToThePixel)
{
    const juce::AffineTransform transforms[] = {
        {},                                                                // cached glyphs, at whole pixels
        juce::AffineTransform::translation (0.37f, 0.61f),
        juce::AffineTransform::rotation (0.05f).scaled (1.3f),             // outlines filled directly
    };

    for (const auto& text : comparedTexts())
        for (auto height : { 8.0f, 9.5f, 11.0f, 13.0f, 16.0f, 24.0f, 40.0f })
            for (auto kerning : { 0.0f, 0.14f })
                for (const auto& transform : transforms)
                {
                    SCOPED_TRACE ((text + " at " + juce::String (height) + ", kerning " + juce::String (kerning)).toStdString());

                    // JUCE's glyph cache tells fonts apart by name, style and size only, never by
                    // typeface: cleared before each picture so each is drawn with its own glyphs.
                    juce::Typeface::clearTypefaceCache();
                    const auto expected = pictureOf (juce::Font (juces).withHeight (height).withExtraKerningFactor (kerning), text, transform);
                    juce::Typeface::clearTypefaceCache();
                    const auto actual = pictureOf (juce::Font (ours).withHeight (height).withExtraKerningFactor (kerning), text, transform);
                    juce::Typeface::clearTypefaceCache();

                    EXPECT_TRUE (samePixels (actual, expected));
                    EXPECT_EQ (temolan::test::countInkPixels (expected, juce::Colours::transparentBlack) > 0, text.trim().isNotEmpty());
                }
}

TEST_P (EmbeddedTypefaceAgainstJuce, ThreadsLoadingGlyphsAtOnceGetJucesResults)
{
    const auto characters = comparedCharacters();
    juce::StringArray texts;

    // Each thread walks the characters from another place, so they ask for new glyphs together.
    for (size_t start = 0; start < characters.size(); start += characters.size() / 8)
    {
        juce::String text;

        for (size_t i = 0; i < characters.size(); ++i)
            text += juce::String::charToString (characters[(start + i) % characters.size()]);

        texts.add (text);
    }

    std::vector<Positions> expected;

    for (const auto& text : texts)
        expected.push_back (positionsOf (*juces, text));

    std::vector<Positions> actual ((size_t) texts.size());
    std::vector<std::thread> threads;
    std::atomic<bool> go { false };

    for (int i = 0; i < texts.size(); ++i)
        threads.emplace_back ([&, i]
        {
            while (! go.load())
                std::this_thread::yield();

            actual[(size_t) i] = positionsOf (*ours, texts[i]);
        });

    go = true;

    for (auto& thread : threads)
        thread.join();

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE (samePositions (expected[i], actual[i])) << "thread " << i;
}

INSTANTIATE_TEST_SUITE_P (OpenSans, EmbeddedTypefaceAgainstJuce, ::testing::ValuesIn (faces),
                          [] (const ::testing::TestParamInfo<Face>& param) { return std::string (param.param.name); });

//==============================================================================
// Answers every font with one typeface, so Graphics draws text with it.
class OneTypefaceLook : public juce::LookAndFeel_V4
{
public:
    explicit OneTypefaceLook (juce::Typeface::Ptr faceToUse) : face (std::move (faceToUse))
    {
        juce::LookAndFeel::setDefaultLookAndFeel (this);
        juce::Typeface::clearTypefaceCache();
    }

    ~OneTypefaceLook() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override { return face; }

private:
    juce::Typeface::Ptr face;
};

void expectBlank (juce::Typeface::Ptr face)
{
    ASSERT_NE (face, nullptr);
    EXPECT_TRUE (std::isfinite (face->getAscent()));
    EXPECT_TRUE (std::isfinite (face->getDescent()));

    for (const auto& text : comparedTexts())
    {
        SCOPED_TRACE (text.toStdString());
        EXPECT_EQ (face->getStringWidth (text), 0.0f);

        const auto p = positionsOf (*face, text);
        EXPECT_EQ (p.glyphs.size(), text.length());
        EXPECT_EQ (p.offsets.size(), text.length() + 1);

        for (auto offset : p.offsets)
            EXPECT_EQ (offset, 0.0f);

        for (auto glyph : p.glyphs)
        {
            juce::Path path;
            face->getOutlineForGlyph (glyph, path);
            EXPECT_TRUE (path.isEmpty());
            const std::unique_ptr<juce::EdgeTable> edges (face->getEdgeTableForGlyph (glyph, juce::AffineTransform::scale (20.0f), 20.0f));
            EXPECT_EQ (edges.get(), nullptr);
        }
    }

    const OneTypefaceLook look (face);
    juce::Image image (juce::Image::RGB, 320, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ("Anything", "Regular", 16.0f));
        drawUncached (g, comparedTexts()[0] + comparedTexts()[1], image.getBounds().toFloat(), juce::Justification::centredLeft);
        g.addTransform (juce::AffineTransform::rotation (0.1f));
        drawUncached (g, "Threshold", image.getBounds().toFloat(), juce::Justification::centred);
    }
    EXPECT_EQ (temolan::test::countInkPixels (image, juce::Colours::black, 0), 0);
}

TEST (EmbeddedTypefaceOfNoFont, RandomBytesGiveABlankTypeface)
{
    juce::Random random (20240611);
    juce::MemoryBlock bytes (4096);

    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);

    expectBlank (makeEmbeddedTypeface (bytes.getData(), bytes.getSize()));
}

TEST (EmbeddedTypefaceOfNoFont, EmptyDataGivesABlankTypeface)
{
    static const char none[1] = {};
    expectBlank (makeEmbeddedTypeface (none, 0));
    expectBlank (makeEmbeddedTypeface (nullptr, 0));
}

TEST (EmbeddedTypefaceOfNoFont, AFontsHeaderWithoutItsTablesGivesABlankTypeface)
{
    // A TrueType header that lists tables the data does not hold.
    expectBlank (makeEmbeddedTypeface (BinaryData::OpenSansRegular_ttf, 64));
}

//==============================================================================
// JUCE builds its list of the system's fonts from the folders in JUCE_FONT_PATH when that is
// set. In a process of its own (nothing else may have built the list yet), the folder is an
// empty one watched for being opened, while the interface measures and draws text.
[[noreturn]] void drawInterfaceTextAndExitWithTheFolderOpenings()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("temolan-font-path", {});
    folder.createDirectory();
    setenv ("JUCE_FONT_PATH", folder.getFullPathName().toRawUTF8(), 1);

    const int watcher = inotify_init1 (IN_NONBLOCK);

    if (watcher < 0 || inotify_add_watch (watcher, folder.getFullPathName().toRawUTF8(), IN_OPEN) < 0)
    {
        folder.deleteRecursively();
        std::_Exit (4);
    }

    const auto folderOpened = [watcher]
    {
        char events[4096];
        return read (watcher, events, sizeof events) > 0;
    };

    int code = 0;
    {
        const temolan::test::InterfaceFontLook look;
        juce::Image image (juce::Image::ARGB, 320, 40, true, juce::SoftwareImageType());
        juce::Graphics g (image);

        for (auto weight : { 300, 400, 600 })
        {
            g.setFont (getFont (14.0f, weight, 0.0f));
            g.drawText (comparedTexts()[0] + comparedTexts()[1], image.getBounds(), juce::Justification::centred, true);
            getFont (14.0f, weight, 0.0f).getStringWidthFloat (comparedTexts()[2]);
        }

        g.setFont (juce::Font (12.0f));
        g.drawText ("JUCE's default font", image.getBounds(), juce::Justification::centred, true);
    }

    if (folderOpened())
        code |= 1;

    // The control: listing the system's fonts does build the list, and the watch sees it.
    juce::Font::findAllTypefaceNames();

    if (! folderOpened())
        code |= 2;

    close (watcher);
    folder.deleteRecursively();
    std::_Exit (code); // no shutdown of a process that only exists to report
}

TEST (EmbeddedTypefaceDeathTest, InterfaceTextNeverMakesJuceOpenTheSystemsFontFiles)
{
    // Re-run as a new process: a fork would inherit a list built by an earlier test.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (drawInterfaceTextAndExitWithTheFolderOpenings(), ::testing::ExitedWithCode (0), "")
        << "1: the interface's text made JUCE scan the font folders; "
           "2: listing the system's fonts opened no folder either, so the watch sees nothing; "
           "4: no watch to be had";
}
} // namespace
