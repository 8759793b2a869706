/*
 * Checks the binary data built into the program, first byte for byte against the files in the
 * resources folder and then for the properties that drawing code can rely on: image formats and
 * sizes, see-through areas, the direction of the knob frames and the font names. Only the byte
 * comparison needs the folder from the command line; the other tests read the embedded data
 * directly. The tests share no changing state and can run in any order.
 */
#include "EditorTestSupport.h"

#include <TavimoBinaryData.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace EditorTestSupport;

namespace
{
// Pairs a file name in the resources folder with the embedded bytes that should equal it. A
// resource is compared only if it has a row in the table below.
struct Resource
{
    const char* file;
    const char* data;
    int size;
};

const Resource resources[] = {
    { "Inter-Bold.ttf", BinaryData::InterBold_ttf, BinaryData::InterBold_ttfSize },
    { "NotoSansMono-Bold.ttf", BinaryData::NotoSansMonoBold_ttf, BinaryData::NotoSansMonoBold_ttfSize },
    { "LexendDeca-Medium.ttf", BinaryData::LexendDecaMedium_ttf, BinaryData::LexendDecaMedium_ttfSize },
    { "TLfg_1440x500.png", BinaryData::TLfg_1440x500_png, BinaryData::TLfg_1440x500_pngSize },
    { "square_glass.png", BinaryData::square_glass_png, BinaryData::square_glass_pngSize },
    { "LC05_strip_128x128x128.png", BinaryData::LC05_strip_128x128x128_png, BinaryData::LC05_strip_128x128x128_pngSize },
};

TEST (EmbeddedResourcesTest, EachSymbolHoldsItsWholeFile)
{
    ASSERT_TRUE (resourcesFolder().isDirectory()) << "run with --resources=<repository>/resources";

    for (const auto& r : resources)
    {
        SCOPED_TRACE (r.file);
        juce::MemoryBlock file;
        ASSERT_TRUE (resourcesFolder().getChildFile (r.file).loadFileAsData (file));
        // Equal sizes are required before the comparison, because memcmp reads that many bytes
        // from both sides.
        ASSERT_EQ ((size_t) r.size, file.getSize());
        EXPECT_EQ (std::memcmp (r.data, file.getData(), file.getSize()), 0);
    }
}

// Reads the PNG header itself rather than trusting a decoder: signature, then IHDR.
struct PngHeader
{
    // Defaults that none of the expected values equal, so a header that could not be read fails
    // the checks. Zero would not do for the interlace field, where it is the expected value.
    juce::uint32 width = 0, height = 0;
    int bitDepth = -1, colourType = -1, interlace = -1;
};

// PNG stores its integers with the highest byte first: 00 00 05 A0 gives 5 * 256 + 160 = 1440. The
// casts come before the shifts so that a high top byte does not run into the sign bit of an int.
juce::uint32 bigEndian (const unsigned char* p) { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3]; }

PngHeader readPngHeader (const char* data, int size)
{
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    PngHeader header;

    // 33 bytes are the 8 of the signature plus the whole IHDR chunk: 4 length, 4 type, 13 data and
    // 4 checksum. Testing the size first keeps the reads below, up to offset 28, inside the data.
    if (size < 33 || std::memcmp (p, signature, 8) != 0 || std::memcmp (p + 12, "IHDR", 4) != 0)
        return header;

    header.width = bigEndian (p + 16);
    header.height = bigEndian (p + 20);
    header.bitDepth = p[24];
    header.colourType = p[25];
    header.interlace = p[28];
    return header;
}

TEST (EmbeddedResourcesTest, ImagesAreNonInterlacedEightBitRgbaOfTheirSizes)
{
    struct Case
    {
        const char* data;
        int size;
        juce::uint32 width, height;
    };

    const Case cases[] = { { BinaryData::TLfg_1440x500_png, BinaryData::TLfg_1440x500_pngSize, 1440, 500 },
                           { BinaryData::square_glass_png, BinaryData::square_glass_pngSize, 341, 341 },
                           { BinaryData::LC05_strip_128x128x128_png, BinaryData::LC05_strip_128x128x128_pngSize, 128, 16384 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.width) + " x " + juce::String ((int) c.height));
        const auto header = readPngHeader (c.data, c.size);
        EXPECT_EQ (header.width, c.width);
        EXPECT_EQ (header.height, c.height);
        EXPECT_EQ (header.bitDepth, 8);
        EXPECT_EQ (header.colourType, 6) << "truecolour with alpha";
        EXPECT_EQ (header.interlace, 0);

        // Decoding the picture as well finds damage in the image data behind a correct header.
        const auto image = juce::ImageFileFormat::loadFrom (c.data, (size_t) c.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), (int) c.width);
        EXPECT_EQ (image.getHeight(), (int) c.height);
    }
}

// The artwork has twice the editor's resolution, so each editor coordinate is doubled: editor rows
// 36 to 183 are image rows 72 to 367. The first pixel that is not fully transparent ends the test.
TEST (EmbeddedResourcesTest, ForegroundLeavesTheWaveformBandClear)
{
    const auto image = juce::ImageFileFormat::loadFrom (BinaryData::TLfg_1440x500_png, (size_t) BinaryData::TLfg_1440x500_pngSize);
    ASSERT_TRUE (image.isValid());

    // In editor pixels: full scale lies at y 62.5 to 187.5. Left of the knob plate, the band
    // from just below the top bar down to the bottom plate is see-through, apart from the
    // thin window frame at the far left.
    for (int y = 2 * 36; y < 2 * 184; ++y)
        for (int x = 2 * 2; x < 2 * 518; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "at " << x / 2 << ", " << y / 2 << " in editor pixels";

    // The hover panel's place and everything down to the lower threshold line at full scale.
    for (int y = 2 * 86; y < 2 * 184; ++y)
        for (int x = 2 * 2; x < 2 * 718; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "at " << x / 2 << ", " << y / 2 << " in editor pixels";

    // The plates themselves are opaque.
    EXPECT_EQ (image.getPixelAt (2 * 300, 2 * 10).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (2 * 300, 2 * 245).getAlpha(), 255);
}

TEST (EmbeddedResourcesTest, KnobStripTurnsClockwiseOverItsTop)
{
    const auto strip = juce::ImageFileFormat::loadFrom (BinaryData::LC05_strip_128x128x128_png, (size_t) BinaryData::LC05_strip_128x128x128_pngSize);
    ASSERT_TRUE (strip.isValid());
    // The frames are square and stacked from top to bottom, so the width is also the frame height
    // and frame n starts at row n * side.
    const int side = strip.getWidth();
    ASSERT_EQ (strip.getHeight() % side, 0);
    ASSERT_EQ (strip.getHeight() / side, 128);

    // The pointer is the near-white part of the frame; its centroid tells where it points.
    const auto pointerDirection = [&] (int frame)
    {
        // Sums the offsets from the frame's centre, measured at pixel centres: with a side of 128,
        // column 0 lies at -63.5 and column 127 at +63.5.
        juce::Point<float> sum;
        int count = 0;
        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                const auto c = strip.getPixelAt (x, frame * side + y);
                if (c.getAlpha() == 255 && c.getRed() > 215 && c.getGreen() > 215 && c.getBlue() > 215)
                {
                    sum += juce::Point<float> ((float) x + 0.5f - 0.5f * (float) side, (float) y + 0.5f - 0.5f * (float) side);
                    ++count;
                }
            }
        }
        // Without a matching pixel the result is the zero vector, which the distance check in the
        // loop below rejects before an angle is taken from it.
        return count > 0 ? sum / (float) count : juce::Point<float>();
    };

    struct Case
    {
        int frame;
        // Expected angle, negative to the left of straight up. Frame 32 gives -80 + 32 * 160 / 127
        // = -39.7.
        float degreesClockwiseFromUp;
    };

    // From just above nine o'clock to just above three o'clock: 160 degrees in 127 steps.
    const Case cases[] = { { 0, -80.0f }, { 32, -39.7f }, { 64, 0.6f }, { 96, 40.9f }, { 127, 80.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("frame " + juce::String (c.frame));
        const auto d = pointerDirection (c.frame);
        ASSERT_GT (d.getDistanceFromOrigin(), 5.0f) << "no pointer found";
        // Image y grows downwards, so it is negated, and x comes first to measure from straight
        // up: a pointer to the right (1, 0) gives 90 degrees, one to the left -90.
        const float degrees = juce::radiansToDegrees (std::atan2 (d.x, -d.y));
        // One frame turns the knob by about 1.26 degrees, so the tolerance spans between four and
        // five frames. It catches a reversed or displaced strip, not a shift by a single frame.
        EXPECT_NEAR (degrees, c.degreesClockwiseFromUp, 6.0f);
    }
}

TEST (EmbeddedResourcesTest, FontsAreTheNamedFamiliesAndStyles)
{
    struct Case
    {
        const char* data;
        int size;
        const char* family;
        const char* style;
    };

    const Case cases[] = { { BinaryData::InterBold_ttf, BinaryData::InterBold_ttfSize, "Inter", "Bold" },
                           { BinaryData::NotoSansMonoBold_ttf, BinaryData::NotoSansMonoBold_ttfSize, "Noto Sans Mono", "Bold" },
                           { BinaryData::LexendDecaMedium_ttf, BinaryData::LexendDecaMedium_ttfSize, "Lexend Deca", "Medium" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family);
        const auto face = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);
        ASSERT_NE (face, nullptr);
        EXPECT_TRUE (face->getName().startsWith (c.family)) << face->getName();
        // The style may be reported as part of the name or on its own, so both are searched
        // together: a face named Lexend Deca Medium with the style Regular passes too.
        EXPECT_TRUE ((face->getName() + " " + face->getStyle()).contains (c.style)) << face->getName() << " / " << face->getStyle();
    }
}
} // namespace
