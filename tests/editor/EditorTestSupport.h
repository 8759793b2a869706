#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

/** Settings of one run of the editor tests (from the command line) and small pixel helpers. */
namespace EditorTestSupport
{
/** The repository's resources/ folder, holding the files that the build embeds. */
juce::File resourcesFolder();

/** Where the snapshot PNGs go (inside the build tree). */
juce::File snapshotFolder();

/** "windows" or "macos": the variant that this executable was built for. */
juce::String variant();

/** Where the approved pictures live in the source tree (tests/editor/approved). */
juce::File approvedFolder();

/** Reads --resources=, --snapshots=, --approved= and --variant= from the arguments left after GoogleTest's. */
void parseArguments (int argc, char** argv);

/** A cleared ARGB image. */
juce::Image blankImage (int width, int height);

/** Non-premultiplied colour of one pixel. */
juce::Colour pixel (const juce::Image& image, int x, int y);

/** Source-over of a colour onto another, with straight (non-premultiplied) alpha. */
juce::Colour over (juce::Colour top, juce::Colour bottom);

/** Largest difference of the four components. */
int difference (juce::Colour a, juce::Colour b);

/** True when the two images have the same size and identical pixels. */
bool samePixels (const juce::Image& a, const juce::Image& b);

/** Writes an image into the snapshot folder, scaled up by an integer factor for looking at. */
bool writeSnapshot (const juce::Image& image, const juce::String& name, int scale);

/** A typeface made straight from a font file in the resources folder (not from the embedded copy). */
juce::Typeface::Ptr typefaceFromResource (const juce::String& fileName);

/** A font of a typeface at a height, as a typeface set on a Graphics and then its height. */
juce::Font fontOf (juce::Typeface::Ptr typeface, float height);

/** An image decoded straight from a file in the resources folder. */
juce::Image imageFromResource (const juce::String& fileName);

/** Pixels with the largest component difference in [0, 255] above this count as changed. */
inline constexpr int snapshotTolerance = 3;

/** Compares an image with its approved picture, tests/editor/approved/juce<major>/<variant>/<name>.png.
    On a difference it writes <name>-actual.png and <name>-difference.png into the snapshot folder.
    With the environment variable TAVIMO_APPROVE_SNAPSHOTS=1 it writes the image as the approved
    picture instead, after an intended change of the artwork:
        TAVIMO_APPROVE_SNAPSHOTS=1 ctest --test-dir build -R Snapshot */
testing::AssertionResult matchesApproved (const juce::Image& image, const juce::String& name);
} // namespace EditorTestSupport
