#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    One image drawn into a fixed rectangle of a component, resampled once for the display's
    pixel scale and kept. Later paints copy the kept pixels one to one, which gives the same
    picture as resampling the image again (up to the rounding of the resampler's steps) at a
    fraction of the cost. Rows of the layer that are fully transparent are not drawn at all.

    The layer is rebuilt when the image, the rectangle, the covered area or the scale changes.
    A scale that is not a whole number cannot be copied one to one; there the image is drawn
    directly, as without a layer. Message thread only.
*/
class ScaledImageLayer final
{
public:
    /** Draws source stretched into destination, clipped to area (both in the component's
        coordinates), through the layer. */
    void draw (juce::Graphics& g, const juce::Image& source, juce::Rectangle<int> destination, juce::Rectangle<int> area);

    /** Where the layer, as last built, covers the component with fully opaque pixels (component
        coordinates): whatever lies under it there never shows. Empty until the first draw;
        found on the first call after a build. */
    const juce::RectangleList<int>& getOpaqueArea();

    /** Draws source stretched into destination directly, with no layer: the plain form. */
    static void drawDirectly (juce::Graphics& g, const juce::Image& source, juce::Rectangle<int> destination);

private:
    void rebuild (const juce::Image& source, juce::Rectangle<int> destination, juce::Rectangle<int> area, int scale);

    juce::Image layer;
    juce::Image builtSource;
    juce::Rectangle<int> builtDestination;
    juce::Rectangle<int> builtArea;
    int builtScale = 0;

    /** Per band of rows, the part that holds any visible pixel: where it goes (component
        coordinates) and the layer's pixels for it, cut out once so that a draw touches no more. */
    struct Band
    {
        juce::Rectangle<int> area;
        juce::Image pixels;
    };

    std::vector<Band> visibleBands;
    juce::RectangleList<int> opaqueArea;
    bool opaqueAreaFound = true;
};
