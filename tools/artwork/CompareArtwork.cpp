// Compares a committed image with one the generator has just drawn, pixel by pixel, for a
// JUCE whose rasterizer is not the one that drew the committed images:
//
//     tavimo_artwork_compare <committed.png> <drawn.png> <percent>
//
// A pixel counts as different when one of its premultiplied components (alpha, and each
// colour weighted by alpha) differs by more than two levels: decoding, premultiplying and
// encoding again round by that much. Fails when the sizes differ or when more than <percent>
// of the pixels are different.

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <iostream>

namespace
{
constexpr int roundingLevels = 2;

int largestDifference (juce::PixelARGB a, juce::PixelARGB b)
{
    // Decoded images are premultiplied, as compared here.
    return juce::jmax (std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                       std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: tavimo_artwork_compare <committed.png> <drawn.png> <percent>\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto committedFile = cwd.getChildFile (argv[1]);
    const auto committed = juce::ImageFileFormat::loadFrom (committedFile).convertedToFormat (juce::Image::ARGB);
    const auto drawn = juce::ImageFileFormat::loadFrom (cwd.getChildFile (argv[2])).convertedToFormat (juce::Image::ARGB);
    const auto allowedPercent = juce::String (argv[3]).getDoubleValue();
    const auto name = committedFile.getFileName();

    if (! committed.isValid() || ! drawn.isValid())
    {
        std::cerr << name << ": cannot read both images\n";
        return 1;
    }

    if (committed.getBounds() != drawn.getBounds())
    {
        std::cerr << name << ": committed " << committed.getWidth() << " x " << committed.getHeight()
                  << ", drawn " << drawn.getWidth() << " x " << drawn.getHeight() << "\n";
        return 1;
    }

    const juce::Image::BitmapData a (committed, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (drawn, juce::Image::BitmapData::readOnly);
    juce::int64 different = 0;
    int largest = 0;

    for (int y = 0; y < committed.getHeight(); ++y)
    {
        for (int x = 0; x < committed.getWidth(); ++x)
        {
            const auto difference = largestDifference (*reinterpret_cast<const juce::PixelARGB*> (a.getPixelPointer (x, y)),
                                                       *reinterpret_cast<const juce::PixelARGB*> (b.getPixelPointer (x, y)));
            largest = juce::jmax (largest, difference);

            if (difference > roundingLevels)
                ++different;
        }
    }

    const auto percent = 100.0 * (double) different / ((double) committed.getWidth() * (double) committed.getHeight());
    std::cout << name << ": " << juce::String (percent, 3) << "% of the pixels differ by more than " << roundingLevels
              << " levels (allowed " << juce::String (allowedPercent, 3) << "%), largest difference " << largest << "\n";

    return percent <= allowedPercent ? 0 : 1;
}
