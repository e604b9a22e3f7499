#include "ui/toolkit/EmbeddedTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace temolan
{
namespace
{
// Every rule below that shapes a result (the charmap, the load flags, the outline walk, the
// scale, the kerning division, the ascent) is JUCE 7.0.5's FreeTypeTypeface
// (juce_freetype_Fonts.cpp) copied as it is, down to the order of the float operations: the
// text must come out to the bit as it did with JUCE's typeface, or every picture of the
// interface with text in it would change.
class EmbeddedTypeface final : public juce::CustomTypeface
{
public:
    EmbeddedTypeface (const void* data, size_t size)
    {
        if (FT_Init_FreeType (&library) != 0)
        {
            library = nullptr;
            return;
        }

        if (data == nullptr
            || FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) != 0)
        {
            face = nullptr;
            return;
        }

        if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
            FT_Set_Charmap (face, face->charmaps[0]);

        setCharacteristics (face->family_name, face->style_name,
                            face->ascender / (float) (face->ascender - face->descender), L' ');
    }

    ~EmbeddedTypeface() override
    {
        if (face != nullptr)
            FT_Done_Face (face);

        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    // CustomTypeface adds glyphs to its table on first use without a lock of its own, and an
    // FT_Face is not to be used by two threads at once: every way in that may load a glyph
    // goes through the lock.
    float getStringWidth (const juce::String& text) override
    {
        const juce::ScopedLock sl (lock);
        return CustomTypeface::getStringWidth (text);
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphNumbers, juce::Array<float>& xOffsets) override
    {
        const juce::ScopedLock sl (lock);
        CustomTypeface::getGlyphPositions (text, glyphNumbers, xOffsets);
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        const juce::ScopedLock sl (lock);
        return CustomTypeface::getOutlineForGlyph (glyphNumber, path);
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override
    {
        const juce::ScopedLock sl (lock);
        return CustomTypeface::getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
    }

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        if (face == nullptr)
        {
            // A blank glyph rather than none: a missing glyph sends CustomTypeface to the
            // fallback typeface, which would draw the text after all and could make JUCE
            // build its list of the system's fonts.
            addGlyph (character, {}, 0.0f);
            return true;
        }

        const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) character);

        if (FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) == 0
            && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            const auto scale = 1.0f / (float) (face->ascender - face->descender);
            juce::Path shape;

            if (getGlyphShape (shape, face->glyph->outline, scale))
            {
                addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance * scale);

                if ((face->face_flags & FT_FACE_FLAG_KERNING) != 0)
                    addKerning ((juce::uint32) character, glyphIndex);

                return true;
            }
        }

        return false;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    juce::CriticalSection lock;

    static bool getGlyphShape (juce::Path& destShape, const FT_Outline& outline, float scaleX)
    {
        const auto scaleY = -scaleX;
        const auto* contours = outline.contours;
        const auto* tags = outline.tags;
        const auto* points = outline.points;

        for (int c = 0; c < outline.n_contours; ++c)
        {
            const int startPoint = (c == 0) ? 0 : contours[c - 1] + 1;
            const int endPoint = contours[c];

            for (int p = startPoint; p <= endPoint; ++p)
            {
                const auto x = scaleX * (float) points[p].x;
                const auto y = scaleY * (float) points[p].y;

                if (p == startPoint)
                {
                    if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CONIC)
                    {
                        auto x2 = scaleX * (float) points[endPoint].x;
                        auto y2 = scaleY * (float) points[endPoint].y;

                        if (FT_CURVE_TAG (tags[endPoint]) != FT_CURVE_TAG_ON)
                        {
                            x2 = (x + x2) * 0.5f;
                            y2 = (y + y2) * 0.5f;
                        }

                        destShape.startNewSubPath (x2, y2);
                    }
                    else
                    {
                        destShape.startNewSubPath (x, y);
                    }
                }

                if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_ON)
                {
                    if (p != startPoint)
                        destShape.lineTo (x, y);
                }
                else if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CONIC)
                {
                    const int nextIndex = (p == endPoint) ? startPoint : p + 1;
                    auto x2 = scaleX * (float) points[nextIndex].x;
                    auto y2 = scaleY * (float) points[nextIndex].y;

                    if (FT_CURVE_TAG (tags[nextIndex]) == FT_CURVE_TAG_CONIC)
                    {
                        x2 = (x + x2) * 0.5f;
                        y2 = (y + y2) * 0.5f;
                    }
                    else
                    {
                        ++p;
                    }

                    destShape.quadraticTo (x, y, x2, y2);
                }
                else if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CUBIC)
                {
                    const int next1 = p + 1;
                    const int next2 = (p == (endPoint - 1)) ? startPoint : (p + 2);

                    if (p >= endPoint
                        || FT_CURVE_TAG (tags[next1]) != FT_CURVE_TAG_CUBIC
                        || FT_CURVE_TAG (tags[next2]) != FT_CURVE_TAG_ON)
                        return false;

                    const auto x2 = scaleX * (float) points[next1].x;
                    const auto y2 = scaleY * (float) points[next1].y;
                    const auto x3 = scaleX * (float) points[next2].x;
                    const auto y3 = scaleY * (float) points[next2].y;

                    destShape.cubicTo (x, y, x2, y2, x3, y3);
                    p += 2;
                }
            }

            destShape.closeSubPath();
        }

        return true;
    }

    // Pairs from the font's 'kern' table only, as JUCE reads them: each with every character
    // of the charmap to its right, so that a lookup by character needs no glyph numbers.
    void addKerning (juce::uint32 character, FT_UInt glyphIndex)
    {
        const auto height = (float) (face->ascender - face->descender);

        FT_UInt rightGlyphIndex = 0;
        auto rightCharCode = FT_Get_First_Char (face, &rightGlyphIndex);

        while (rightGlyphIndex != 0)
        {
            FT_Vector kerning;

            if (FT_Get_Kerning (face, glyphIndex, rightGlyphIndex, FT_KERNING_UNSCALED, &kerning) == 0
                && kerning.x != 0)
                addKerningPair ((juce::juce_wchar) character, (juce::juce_wchar) rightCharCode, (float) kerning.x / height);

            rightCharCode = FT_Get_Next_Char (face, rightCharCode, &rightGlyphIndex);
        }
    }

    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypeface)
};
} // namespace

juce::Typeface::Ptr makeEmbeddedTypeface (const void* data, size_t size)
{
    return new EmbeddedTypeface (data, size);
}
} // namespace temolan
