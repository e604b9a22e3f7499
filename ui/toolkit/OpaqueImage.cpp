#include "OpaqueImage.h"

#include <cstring>

namespace temolan
{
namespace
{
class OpaquePixelData : public juce::ImagePixelData
{
public:
    OpaquePixelData (int w, int h)
        : juce::ImagePixelData (juce::Image::RGB, w, h),
          lineStride (pixelStride * juce::jmax (1, w))
    {
        // Cleared, so the unused fourth bytes (which no drawing writes) compare equal too.
        pixels.calloc ((size_t) lineStride * (size_t) juce::jmax (1, h));
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = pixels + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new OpaquePixelData (width, height);
        std::memcpy (copy->pixels, pixels, (size_t) lineStride * (size_t) juce::jmax (1, height));
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override
    {
        return std::make_unique<juce::SoftwareImageType>();
    }

private:
    static constexpr int pixelStride = 4;
    const int lineStride;
    juce::HeapBlock<juce::uint8> pixels;
};
} // namespace

juce::Image makeOpaqueImage (int width, int height)
{
    return juce::Image (juce::ImagePixelData::Ptr (new OpaquePixelData (width, height)));
}
} // namespace temolan
