# Cross build for Windows x64 with Debian's MinGW-w64 GCC.
#
#   cmake -S . -B build-windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
#
# The posix thread model gives std::thread and std::mutex; the win32 model lacks them.
# The runtime is linked statically, so the built modules import only Windows' own DLLs.
# The libraries JUCE expects from the system (libpng, libjpeg) come from the prefix that
# scripts/build-mingw-deps.sh fills; zlib comes from libz-mingw-w64-dev.

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (TAVIMO_MINGW_TRIPLE x86_64-w64-mingw32)

# The -posix names, not the plain ones: those follow the system alternatives, which we
# leave as they are.
set (CMAKE_C_COMPILER ${TAVIMO_MINGW_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${TAVIMO_MINGW_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER ${TAVIMO_MINGW_TRIPLE}-windres)

# Where scripts/build-mingw-deps.sh installs libpng and libjpeg; the script and this file
# agree on the default.
if (NOT TAVIMO_MINGW_PREFIX)
    if (DEFINED ENV{TAVIMO_MINGW_PREFIX})
        set (TAVIMO_MINGW_PREFIX "$ENV{TAVIMO_MINGW_PREFIX}")
    elseif (DEFINED ENV{XDG_CACHE_HOME})
        set (TAVIMO_MINGW_PREFIX "$ENV{XDG_CACHE_HOME}/tavimo-mingw/${TAVIMO_MINGW_TRIPLE}")
    else()
        set (TAVIMO_MINGW_PREFIX "$ENV{HOME}/.cache/tavimo-mingw/${TAVIMO_MINGW_TRIPLE}")
    endif()
endif()
set (TAVIMO_MINGW_PREFIX "${TAVIMO_MINGW_PREFIX}" CACHE PATH "Prefix holding the MinGW builds of libpng and libjpeg")
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVIMO_MINGW_PREFIX)

set (CMAKE_FIND_ROOT_PATH /usr/${TAVIMO_MINGW_TRIPLE} "${TAVIMO_MINGW_PREFIX}")
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static archives only: an import library found first (libz.dll.a) would make a module
# that needs a DLL no Windows machine has.
set (CMAKE_FIND_LIBRARY_SUFFIXES .a)

set (TAVIMO_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set (CMAKE_EXE_LINKER_FLAGS_INIT "${TAVIMO_MINGW_STATIC_RUNTIME}")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "${TAVIMO_MINGW_STATIC_RUNTIME}")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "${TAVIMO_MINGW_STATIC_RUNTIME}")

# Debian's JUCE package lives on the multiarch path, which a cross build does not search.
# Its config points juce::juceaide at the native tool, which is what a cross build runs.
set (JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE package configuration")
