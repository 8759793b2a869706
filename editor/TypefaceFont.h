#pragma once

#include <juce_graphics/juce_graphics.h>

/** A font of the given typeface at JUCE's default height, as juce::Font (Typeface::Ptr) makes it.
    JUCE 8 deprecates that constructor; its replacement is the same font given legacy metrics,
    which keep JUCE 7's heights and so the editor's text sizes. */
inline juce::Font fontWithTypeface (const juce::Typeface::Ptr& typeface)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withMetricsKind (juce::TypefaceMetricsKind::legacy));
#else
    return juce::Font (typeface);
#endif
}
