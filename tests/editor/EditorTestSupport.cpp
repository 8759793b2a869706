/*
 * Keeps the folders and variant of one test run in file-level variables and builds the picture
 * writing, resource loading and snapshot comparison of the editor tests on them. parseArguments
 * fills the variables and has to run before the tests, because the other functions read them as
 * they stand. A snapshot is compared pixel by pixel with a PNG on disk, which ends in plain
 * success or in diagnostic pictures and a failure message. PNG output passes through writePng,
 * which replaces an earlier file of the same name.
 */
#include "EditorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// An option that was not given leaves its default-constructed value here; matchesApproved
// recognises a missing approved folder or variant by that.
juce::File resources;
juce::File snapshots;
juce::File approved;
juce::String buildVariant;

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file continues at its end, so without the deletion the new
    // PNG would land behind the old one's bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

namespace EditorTestSupport
{
juce::File resourcesFolder() { return resources; }

juce::File snapshotFolder() { return snapshots; }

juce::File approvedFolder() { return approved; }

juce::String variant() { return buildVariant; }

void parseArguments (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        // The value is everything after the first equals sign, so --variant=a=b gives a=b. Unknown
        // arguments are passed over, and a repeated option keeps its last value.
        if (argument.startsWith ("--resources="))
            resources = juce::File (argument.fromFirstOccurrenceOf ("=", false, false));
        else if (argument.startsWith ("--snapshots="))
            snapshots = juce::File (argument.fromFirstOccurrenceOf ("=", false, false));
        else if (argument.startsWith ("--approved="))
            approved = juce::File (argument.fromFirstOccurrenceOf ("=", false, false));
        else if (argument.startsWith ("--variant="))
            buildVariant = argument.fromFirstOccurrenceOf ("=", false, false);
    }
}

juce::Image blankImage (int width, int height)
{
    // The software image type keeps the pixels in ordinary memory on every platform, and the clear
    // flag makes them start out transparent.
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

    // Two fully transparent colours would make the mix below divide by zero.
    if (a <= 0.0f)
        return juce::Colour (0x00000000);

    // Weights each colour by the alpha it contributes, then divides by the total to get back to
    // straight alpha. White at alpha 128 over black at alpha 128: a is about 0.752, so the channel
    // is 128 / 0.752 = 170 and the resulting alpha 192.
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

int difference (juce::Colour a, juce::Colour b)
{
    // The components are not premultiplied, so a colour change counts in full even where the pixel
    // is almost transparent.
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
        // Nearest-neighbour sampling keeps the source pixels visible as blocks, 3 x 3 at scale 3,
        // where a better quality would blur them.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (image, 0, 0, scaled.getWidth(), scaled.getHeight(), 0, 0, image.getWidth(), image.getHeight(), false);
    }

    return writePng (scaled, snapshots.getChildFile (name + ".png"));
}

juce::Typeface::Ptr typefaceFromResource (const juce::String& fileName)
{
    juce::MemoryBlock data;
    // A missing or unreadable file gives a null typeface, which the caller has to check.
    if (! resources.getChildFile (fileName).loadFileAsData (data))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

juce::Font fontOf (juce::Typeface::Ptr typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface)).withHeight (height);
#else
    return juce::Font (typeface).withHeight (height);
#endif
}

juce::Image imageFromResource (const juce::String& fileName)
{
    // The image is invalid when the file is missing or cannot be decoded.
    return juce::ImageFileFormat::loadFrom (resources.getChildFile (fileName));
}

testing::AssertionResult matchesApproved (const juce::Image& image, const juce::String& name)
{
    // JUCE 8 rasterises text differently from JUCE 7, so each major version has its own set.
    const auto set = "juce" + juce::String (JUCE_MAJOR_VERSION) + "/" + buildVariant;
    const auto file = approved.getChildFile (set).getChildFile (name + ".png");
    const juce::String approveCommand = "TAVIMO_APPROVE_SNAPSHOTS=1 ctest --test-dir <build folder> -R Snapshot";

    // Checked ahead of the approval branch, so that a run without these options cannot write
    // pictures to a path built from empty settings.
    if (approved == juce::File() || buildVariant.isEmpty())
        return testing::AssertionFailure() << "run with --approved=<folder> and --variant=<variant>";

    // Only the exact value 1 approves. The old picture is not read in this mode, so the result
    // depends on the write alone.
    if (juce::SystemStats::getEnvironmentVariable ("TAVIMO_APPROVE_SNAPSHOTS", {}) == "1")
    {
        if (! writePng (image, file))
            return testing::AssertionFailure() << "could not write " << file.getFullPathName();

        return testing::AssertionSuccess() << "approved " << file.getFullPathName();
    }

    if (! file.existsAsFile())
        return testing::AssertionFailure() << "no approved picture " << file.getFullPathName()
                                           << " for JUCE " << JUCE_MAJOR_VERSION << ". Look at the pictures in "
                                           << snapshots.getFullPathName() << ", then approve them with: " << approveCommand;

    // An approved file that cannot be decoded gives a null image of 0 x 0, which the size check
    // below then reports.
    const auto expected = juce::ImageFileFormat::loadFrom (file);
    const auto actualFile = snapshots.getChildFile (name + "-actual.png");
    const auto differenceFile = snapshots.getChildFile (name + "-difference.png");

    if (expected.getBounds() != image.getBounds())
    {
        writePng (image, actualFile);
        return testing::AssertionFailure() << name << ": approved picture is " << expected.getWidth() << " x " << expected.getHeight()
                                           << ", this one " << image.getWidth() << " x " << image.getHeight() << " (written to "
                                           << actualFile.getFullPathName() << ")";
    }

    // Changed pixels show in red over a faint copy of the approved picture.
    auto differences = blankImage (image.getWidth(), image.getHeight());
    // A single pixel over the tolerance fails the comparison: with a tolerance of 3, a difference
    // of 3 passes and 4 counts. The largest difference is taken over all pixels, including those
    // within the tolerance.
    int changed = 0;
    int largest = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto was = expected.getPixelAt (x, y);
            const int d = difference (was, image.getPixelAt (x, y));
            largest = std::max (largest, d);

            if (d > snapshotTolerance)
                ++changed;

            // The approved colour is made opaque and mixed a quarter into black, so white turns
            // into a dark grey of about 64 and the red stands out.
            differences.setPixelAt (x, y, d > snapshotTolerance ? juce::Colour (0xffff0000) : juce::Colour (0xff000000).interpolatedWith (was.withAlpha (1.0f), 0.25f));
        }
    }

    if (changed == 0)
    {
        // Pictures of an earlier failure would only mislead.
        actualFile.deleteFile();
        differenceFile.deleteFile();
        return testing::AssertionSuccess();
    }

    writePng (image, actualFile);
    writePng (differences, differenceFile);
    return testing::AssertionFailure() << name << ": " << changed << " pixels differ from " << file.getFullPathName()
                                       << " by more than " << snapshotTolerance << " (largest " << largest << "); see "
                                       << differenceFile.getFullPathName() << " and " << actualFile.getFullPathName()
                                       << ". If the change is intended, approve it with: " << approveCommand;
}
} // namespace EditorTestSupport
