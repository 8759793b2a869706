/*
 * Draws a stretched image through a copy already resampled to the display's pixels. A draw first
 * checks whether the kept copy still fits its arguments, rebuilds it if not, and then copies the
 * bands that meet the clip region. The rebuild also finds which bands hold visible pixels, while
 * the opaque area is worked out later, on request, from the same layer. Both forms of drawing go
 * through one image call, so they stretch the image alike.
 */
#include "ScaledImageLayer.h"

#include <cmath>

namespace
{
// Height of the bands in which transparent rows are skipped, in component pixels.
constexpr int bandHeight = 8;
} // namespace

void ScaledImageLayer::drawDirectly (juce::Graphics& g, const juce::Image& source, juce::Rectangle<int> destination)
{
    g.drawImage (source, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(), 0, 0, source.getWidth(), source.getHeight(), false);
}

void ScaledImageLayer::draw (juce::Graphics& g, const juce::Image& source, juce::Rectangle<int> destination, juce::Rectangle<int> area)
{
    if (! source.isValid() || destination.isEmpty() || area.isEmpty())
        return;

    // Scale 2.0 goes through the layer. Scale 1.25 rounds to 1, differs from it by 0.25 and takes
    // the direct path, which leaves the layer and its opaque area as last built.
    const float physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int scale = juce::roundToInt (physicalScale);

    // Pixels of a fractional scale do not line up with the component's: resample each time.
    if (scale < 1 || std::abs (physicalScale - (float) scale) > 1.0e-4f)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);
        drawDirectly (g, source, destination);
        return;
    }

    // Images compare by their shared pixel data and not by content, so pixels altered in place do
    // not cause a rebuild. builtScale starts at 0, which no scale reaching this line equals, so
    // the first draw builds.
    if (scale != builtScale || destination != builtDestination || area != builtArea || source != builtSource)
        rebuild (source, destination, area, scale);

    const auto clip = g.getClipBounds();

    for (const auto& band : visibleBands)
    {
        // Maps the band's pixels onto the device's one to one.
        if (band.area.intersects (clip))
            g.drawImageTransformed (band.pixels, juce::AffineTransform::scale (1.0f / (float) scale).translated ((float) band.area.getX(), (float) band.area.getY()), false);
    }
}

void ScaledImageLayer::rebuild (const juce::Image& source, juce::Rectangle<int> destination, juce::Rectangle<int> area, int scale)
{
    builtSource = source;
    builtDestination = destination;
    builtArea = area;
    builtScale = scale;

    // The same call as the plain form, under the device's scale, into an empty image.
    layer = juce::Image (juce::Image::ARGB, area.getWidth() * scale, area.getHeight() * scale, true);
    {
        // The inner scope ends this context before the layer's pixels are read below.
        juce::Graphics g (layer);
        // Moves the area's corner to the origin, then enlarges. With the area at (0, 100) and
        // scale 2, component point (10, 110) lands on layer pixel (20, 20).
        g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled ((float) scale));
        drawDirectly (g, source, destination);
    }

    visibleBands.clear();
    const juce::Image::BitmapData pixels (layer, juce::Image::BitmapData::readOnly);

    for (int top = 0; top < area.getHeight(); top += bandHeight)
    {
        const int bottom = juce::jmin (top + bandHeight, area.getHeight());
        // Start values that cross over: if no visible pixel is found, right stays below left and
        // the band is dropped.
        int left = pixels.width;
        int right = -1;

        for (int y = top * scale; y < bottom * scale; ++y)
        {
            const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));

            for (int x = 0; x < pixels.width; ++x)
            {
                if (row[x].getAlpha() != 0)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
            }
        }

        if (right < left)
            continue;

        // Pixel columns are widened to whole component columns, so that a band starts and ends on
        // component pixels. At scale 2, pixels 5 to 10 give columns 2 to 5, which is 10 / 2 + 1 -
        // 2 = 4 columns.
        const juce::Rectangle<int> band (area.getX() + left / scale, area.getY() + top, right / scale + 1 - left / scale, bottom - top);

        // Each draw has a fixed cost: bands of the same width below each other go as one.
        if (! visibleBands.empty() && visibleBands.back().area.getBottom() == band.getY() && visibleBands.back().area.getX() == band.getX() && visibleBands.back().area.getRight() == band.getRight())
            visibleBands.back().area.setBottom (band.getBottom());
        else
            visibleBands.push_back ({ band, {} });
    }

    opaqueAreaFound = false;

    // The pixels are cut out only now, because merging may have made a band taller after it was
    // added.
    for (auto& band : visibleBands)
    {
        const auto inLayer = (band.area - area.getPosition()) * scale;
        band.pixels = layer.getClippedImage (inLayer);
    }
}

const juce::RectangleList<int>& ScaledImageLayer::getOpaqueArea()
{
    // The flag starts out true with an empty list, so a call before the first build returns here
    // and does not read a layer that does not exist yet.
    if (opaqueAreaFound)
        return opaqueArea;

    opaqueAreaFound = true;
    const int scale = builtScale;
    const auto area = builtArea;
    const juce::Image::BitmapData pixels (layer, juce::Image::BitmapData::readOnly);

    // Runs of columns that are opaque through a whole band of rows.
    opaqueArea.clear();

    for (int top = 0; top < area.getHeight(); top += bandHeight)
    {
        const int bottom = juce::jmin (top + bandHeight, area.getHeight());
        int runStart = -1;

        // Runs one column past the end. That extra column counts as not opaque, which closes a run
        // reaching the right edge.
        for (int x = 0; x <= area.getWidth(); ++x)
        {
            bool opaque = x < area.getWidth();

            for (int y = top * scale; opaque && y < bottom * scale; ++y)
            {
                const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));

                // One component column is scale pixels wide, and a single pixel below alpha 255
                // anywhere in the band rules it out. The area found can therefore be too small,
                // but not too large.
                for (int i = x * scale; opaque && i < (x + 1) * scale; ++i)
                    opaque = row[i].getAlpha() == 255;
            }

            if (opaque && runStart < 0)
                runStart = x;
            else if (! opaque && runStart >= 0)
            {
                opaqueArea.add ({ area.getX() + runStart, area.getY() + top, x - runStart, bottom - top });
                runStart = -1;
            }
        }
    }

    opaqueArea.consolidate();
    return opaqueArea;
}
