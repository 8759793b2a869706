#pragma once

#include <cmath>

/** Levels in dB of sample magnitudes, as the peak meter and the limiter's detector take them. */
namespace levels
{
/** 20 log10 of a magnitude. */
inline float ofMagnitude (float magnitude) noexcept
{
    return 20.0f * std::log10 (magnitude);
}

/** Magnitudes from 1e-21 up to here have levels that never fall as the magnitude grows,
    checked for every float of that range by the meters' tests. So a stretch of samples within
    it can be judged by its largest magnitude alone. */
constexpr float monotoneLimit = 16.0f;

/** A magnitude m between 1e-21 and monotoneLimit with ofMagnitude (m) <= levelDb, near the
    largest such; -1 where there is none. Every magnitude from 1e-21 up to m then has a level
    of at most levelDb. */
inline float magnitudeAtMost (float levelDb) noexcept
{
    constexpr float floor = 1.0e-21f;
    constexpr float dbToNepers = 0.115129255f; // ln (10) / 20

    // The inverse gives a guess within a few floats; the level itself, taken as everywhere
    // else, decides.
    auto magnitude = std::exp (levelDb * dbToNepers);
    magnitude = magnitude < monotoneLimit ? magnitude : monotoneLimit;

    while (magnitude > floor && ofMagnitude (magnitude) > levelDb)
        magnitude = std::nextafter (magnitude, 0.0f);

    return magnitude >= floor && ofMagnitude (magnitude) <= levelDb ? magnitude : -1.0f;
}
} // namespace levels
