#!/usr/bin/env bash
# Brings a Debian 12 machine to a working build. Idempotent: installs only
# what is missing and says nothing when everything is already there.
# Works as root or through sudo.
#
#   scripts/setup.sh             the native build
#   scripts/setup.sh --windows   also the Windows cross build: MinGW-w64, Wine, and the
#                                MinGW builds of libpng and libjpeg (build-mingw-deps.sh)
set -euo pipefail

windows=0
for arg in "$@"; do
    case "$arg" in
        --windows) windows=1 ;;
        *)
            echo "setup: unknown option $arg (known: --windows)" >&2
            exit 2
            ;;
    esac
done

packages=(
    g++ cmake ninja-build pkg-config
    libgtest-dev libbenchmark-dev
    juce-modules-source
    xvfb xauth imagemagick
    clang-format
)

if [ "$windows" -eq 1 ]; then
    packages+=(
        g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
        wine64
        dpkg-dev
    )
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        sudo=()
    elif command -v sudo >/dev/null 2>&1; then
        sudo=(sudo)
    else
        echo "setup: need root or sudo to install: ${missing[*]}" >&2
        exit 1
    fi
    echo "setup: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ "$windows" -eq 1 ]; then
    "$(dirname "$0")/build-mingw-deps.sh"
fi

# The editor's fonts come from npm and Debian; npm's own client fetches them.
if ! command -v npm >/dev/null 2>&1; then
    echo "setup: installing npm"
    if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq npm >/dev/null
fi
"$(dirname "$0")/fetch-fonts.sh"
