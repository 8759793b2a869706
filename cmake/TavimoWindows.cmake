# Settings of the Windows cross build (cmake/mingw-w64-x86_64.cmake).

# Windows programs of the build (test discovery, ctest) run under Wine through a wrapper
# that keeps the Wine prefix inside the build directory.
find_program (TAVIMO_WINE NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if (TAVIMO_WINE)
    set (TAVIMO_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
    configure_file ("${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in" "${CMAKE_BINARY_DIR}/wine-run.sh" @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set (CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run.sh")
else()
    message (STATUS "wine64 not found: the Windows programs build, but ctest cannot run them")
endif()

# libpng and libjpeg for JUCE's image formats in juce_graphics, from the prefix that
# scripts/build-mingw-deps.sh fills (the toolchain file puts it on the search path).
find_library (TAVIMO_MINGW_PNG_LIBRARY NAMES png16)
find_library (TAVIMO_MINGW_JPEG_LIBRARY NAMES jpeg)
find_path (TAVIMO_MINGW_IMAGE_INCLUDE_DIR NAMES png.h jpeglib.h jpegint.h)
if (NOT TAVIMO_MINGW_PNG_LIBRARY OR NOT TAVIMO_MINGW_JPEG_LIBRARY OR NOT TAVIMO_MINGW_IMAGE_INCLUDE_DIR)
    message (FATAL_ERROR "No MinGW libpng or libjpeg in ${TAVIMO_MINGW_PREFIX}: run scripts/build-mingw-deps.sh")
endif()

add_library (tavimo_mingw_image_libs INTERFACE)
# The jpeglib.h shim goes first; it includes the real header from the prefix.
target_include_directories (tavimo_mingw_image_libs SYSTEM BEFORE INTERFACE "${CMAKE_CURRENT_LIST_DIR}/mingw-jpeg")
target_include_directories (tavimo_mingw_image_libs SYSTEM INTERFACE "${TAVIMO_MINGW_IMAGE_INCLUDE_DIR}")
target_link_libraries (tavimo_mingw_image_libs INTERFACE "${TAVIMO_MINGW_PNG_LIBRARY}" "${TAVIMO_MINGW_JPEG_LIBRARY}" z)

# JUCE 7 has no DirectWrite code for MinGW and falls back to GDI for text with a warning;
# saying so here keeps the fallback and drops the warning.
target_compile_definitions (tavimo_config INTERFACE JUCE_USE_DIRECTWRITE=0)
