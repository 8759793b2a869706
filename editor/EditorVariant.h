#pragma once

// The build chooses the deliverable (TAVIMO_EDITOR_VARIANT in CMake); everything that
// differs between the Windows and the macOS editor is a constant here.
#ifndef TAVIMO_EDITOR_MACOS
    #error "TAVIMO_EDITOR_MACOS must be defined to 0 or 1 by the build"
#endif

namespace EditorVariant
{
/** True in the macOS deliverable, false in the Windows one. */
inline constexpr bool isMacOS = TAVIMO_EDITOR_MACOS != 0;

/** Popup menus get a thin dark outline on Windows; on macOS the window server draws its own edge. */
inline constexpr bool popupMenuHasOutline = ! isMacOS;

/** Lower edges of the editor's corner click zones, as fractions of its height: a press below
    unmatchZoneTop picks the unmatched output, one between matchZoneTop and it the matched one. */
inline constexpr float unmatchZoneTop = isMacOS ? 0.93f : 0.89f;
inline constexpr float matchZoneTop = isMacOS ? 0.85f : 0.81f;

/** Caption heights in pixels: the knob-end captions, and "Knee" with the two output captions. */
inline constexpr float smallCaptionHeight = isMacOS ? 14.0f : 18.0f;
inline constexpr float largeCaptionHeight = isMacOS ? 17.0f : 21.0f;
} // namespace EditorVariant
