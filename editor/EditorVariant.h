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
} // namespace EditorVariant
