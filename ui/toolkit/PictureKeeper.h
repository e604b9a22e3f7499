#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace juce
{
class Component;
}

namespace temolan
{
/** The rule for every picture the interface keeps instead of drawing it again (a component's
    look, the canvas's backgrounds and static layers, a panel's decorations, a halo):

    - Its key says everything the picture was drawn from, and nothing else decides it: where
      its pixels lie and how many (PictureBasis: the area in device pixels, the pixel scale,
      the owner's offset inside a pixel of the window, the owner's size), the look (the
      palette's version and the language; a picture kept across editors holds the colours
      themselves, as every new editor advances the version), and the picture's own inputs (a
      value, a hover, a level, the pictures it copies from). What the drawing reads and the
      key lacks shows stale.
    - It is drawn again only when no picture is kept for its key: the key changed, or the
      owner forgot it, or newer keys pushed it out.
    - At most `capacity` pictures are kept, the least recently used going first, so an input
      that takes many values (every size a window was shown at) costs no more than that.
    - Only its owner forgets it (forget), and only for a change the key cannot hold: JUCE
      saying a component changed, or a panel saying its static layer did.
    - paint changes no state. It draws from the picture, and may make the picture it asks for
      there (get): the only state that changes is then the kept picture, which is a function of
      its key, so paint draws the same pixels whether the picture was kept or made, and leaves
      everything else as it found it. A picture too costly for a paint (the canvas's
      background) is made outside paint, in a tick or in resized.

    Key is a struct with a tie() giving std::tie of its members (or with operator==); Picture
    a juce::Image or a struct of images. */
template <typename Key, typename Picture = juce::Image>
class PictureKeeper
{
public:
    explicit PictureKeeper (size_t capacityToKeep = 1) : capacity (std::max ((size_t) 1, capacityToKeep)) {}

    /** The picture kept for key, made first when there is none: make (Picture&) draws into
        the picture it is given, which holds a forgotten or pushed-out picture whose storage
        it may reuse (makeBlankImage), or a new Picture. */
    template <typename Make>
    Picture& get (const Key& key, Make&& make)
    {
        if (auto* kept = find (key))
            return *kept;

        Picture picture = takeStorage();
        make (picture);
        ++made;
        entries.push_back ({ key, std::move (picture), true });
        return entries.back().picture;
    }

    /** The picture kept for key, or nullptr; a picture found counts as used. */
    Picture* find (const Key& key)
    {
        const auto found = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.valid && sameKey (e.key, key, 0); });
        if (found == entries.end())
            return nullptr;
        std::rotate (found, found + 1, entries.end());
        return &entries.back().picture;
    }

    /** The next get draws its picture again; the storage stays for it to reuse. */
    void forget() noexcept
    {
        for (auto& e : entries)
            e.valid = false;
    }

    /** Forgets the pictures and frees their storage. */
    void clear() noexcept { entries.clear(); }

    /** How many pictures are kept that a get may still return. */
    size_t size() const noexcept
    {
        return (size_t) std::count_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.valid; });
    }

    /** How many pictures get made so far. */
    int madeCount() const noexcept { return made; }

private:
    struct Entry
    {
        Key key;
        Picture picture;
        bool valid;
    };

    template <typename K>
    static auto sameKey (const K& a, const K& b, int) -> decltype (a.tie() == b.tie()) { return a.tie() == b.tie(); }
    template <typename K>
    static bool sameKey (const K& a, const K& b, long) { return a == b; }

    // A forgotten picture's storage, else the least recently used one's when the list is full.
    Picture takeStorage()
    {
        auto from = std::find_if (entries.begin(), entries.end(), [] (const Entry& e) { return ! e.valid; });
        if (from == entries.end() && entries.size() >= capacity)
            from = entries.begin();
        if (from == entries.end())
            return Picture {};
        auto picture = std::move (from->picture);
        entries.erase (from);
        return picture;
    }

    std::vector<Entry> entries;   // least recently used first
    size_t capacity;
    int made = 0;
};

/** Where a kept picture's pixels lie and the look it was drawn in: the part of a key that
    every picture of a component holds. */
struct PictureBasis
{
    juce::Rectangle<int> pixels;   // device pixels, from the pixel the owner's origin falls in
    float scale = 0.0f;            // device pixels per unit
    juce::Point<float> offset;     // the owner's origin inside that pixel (pixelOffsetInWindow)
    juce::Point<int> size;         // the owner's width and height
    int palette = -1, language = -1;

    auto tie() const { return std::tie (pixels, scale, offset, size, palette, language); }
    bool operator== (const PictureBasis& other) const { return tie() == other.tie(); }
    bool operator!= (const PictureBasis& other) const { return ! operator== (other); }
};

/** The basis of a picture of the owner's area (in its units) painted at a pixel scale, with
    the palette and language in use now. */
PictureBasis pictureBasis (const juce::Component& owner, juce::Rectangle<float> area, float scale);

/** As pictureBasis, with the owner's offset inside its pixel already known. */
PictureBasis pictureBasis (const juce::Component& owner, juce::Rectangle<float> area, float scale, juce::Point<float> offset);

/** As pictureBasis, with the device pixels already known. */
PictureBasis pictureBasisOfPixels (const juce::Component& owner, juce::Rectangle<int> pixels, float scale, juce::Point<float> offset);

/** Makes image a clear ARGB image of the size: the same pixels cleared when it is one of that
    size that no other Image shares, else a new one. */
void makeBlankImage (juce::Image& image, int width, int height);
} // namespace temolan
