#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Settings of one run of the editor tests (from the command line) and small pixel helpers. */
namespace EditorTestSupport
{
/** The repository's resources/ folder, holding the files that the build embeds. */
juce::File resourcesFolder();

/** Where the snapshot PNGs go (inside the build tree). */
juce::File snapshotFolder();

/** "windows" or "macos": the variant that this executable was built for. */
juce::String variant();

/** Reads --resources=, --snapshots= and --variant= from the arguments left after GoogleTest's. */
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

/** The font that juce::Font (name, height, styleFlags) makes, on each JUCE this builds with. */
juce::Font makeFont (const juce::String& typefaceName, float height, int styleFlags);

/** Writes an image into the snapshot folder, scaled up by an integer factor for looking at. */
bool writeSnapshot (const juce::Image& image, const juce::String& name, int scale);
} // namespace EditorTestSupport
