#include "EditorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
juce::File resources;
juce::File snapshots;
juce::String buildVariant;
} // namespace

namespace EditorTestSupport
{
juce::File resourcesFolder() { return resources; }

juce::File snapshotFolder() { return snapshots; }

juce::String variant() { return buildVariant; }

void parseArguments (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument.startsWith ("--resources="))
            resources = juce::File (argument.fromFirstOccurrenceOf ("=", false, false));
        else if (argument.startsWith ("--snapshots="))
            snapshots = juce::File (argument.fromFirstOccurrenceOf ("=", false, false));
        else if (argument.startsWith ("--variant="))
            buildVariant = argument.fromFirstOccurrenceOf ("=", false, false);
    }
}

juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

juce::Colour over (juce::Colour top, juce::Colour bottom)
{
    const float at = top.getFloatAlpha();
    const float ab = bottom.getFloatAlpha();
    const float a = at + ab * (1.0f - at);

    if (a <= 0.0f)
        return juce::Colour (0x00000000);

    const auto mix = [&] (juce::uint8 ct, juce::uint8 cb)
    {
        const float c = ((float) ct * at + (float) cb * ab * (1.0f - at)) / a;
        return (juce::uint8) std::lround (c);
    };

    return juce::Colour (mix (top.getRed(), bottom.getRed()),
                         mix (top.getGreen(), bottom.getGreen()),
                         mix (top.getBlue(), bottom.getBlue()),
                         (juce::uint8) std::lround (a * 255.0f));
}

juce::Font makeFont (const juce::String& typefaceName, float height, int styleFlags)
{
#if JUCE_MAJOR_VERSION >= 8
    // The deprecated constructor's own definition in JUCE 8.
    return juce::Font (juce::FontOptions (typefaceName, height, styleFlags).withMetricsKind (juce::TypefaceMetricsKind::legacy));
#else
    return juce::Font (typefaceName, height, styleFlags);
#endif
}

int difference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                       std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

bool writeSnapshot (const juce::Image& image, const juce::String& name, int scale)
{
    if (! snapshots.createDirectory())
        return false;

    auto scaled = blankImage (image.getWidth() * scale, image.getHeight() * scale);
    {
        juce::Graphics g (scaled);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (image, 0, 0, scaled.getWidth(), scaled.getHeight(), 0, 0, image.getWidth(), image.getHeight(), false);
    }

    const auto file = snapshots.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (scaled, out);
}
} // namespace EditorTestSupport
