#!/usr/bin/env bash
# Builds the libraries that Debian's JUCE expects from the system, for the Windows cross
# build: Debian's juce_core.h switches JUCE's bundled zlib, png and jpeg code off on every
# platform and ships none of it. zlib comes from libz-mingw-w64-dev; libpng and
# libjpeg-turbo are built here as static MinGW-w64 libraries from Debian's own source
# packages, without SIMD code (it would need an assembler and is of no use to a plug-in
# that decodes three images).
#
#   scripts/build-mingw-deps.sh [prefix]     (JOBS=n for fewer parallel jobs than cores)
#
# The default prefix is ~/.cache/tavimo-mingw/x86_64-w64-mingw32, which is also where
# cmake/mingw-w64-x86_64.cmake looks. Idempotent: a prefix built by this same script with
# the same toolchain is left alone. Needs root or sudo only when Debian's source packages
# are not yet reachable through apt.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
triple=x86_64-w64-mingw32
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
prefix=${1:-${TAVIMO_MINGW_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tavimo-mingw/$triple}}

for tool in "$triple-gcc-posix" "$triple-g++-posix" dpkg-source cmake ninja; do
    if ! command -v "$tool" > /dev/null 2>&1; then
        echo "build-mingw-deps: $tool is missing; scripts/setup.sh --windows installs it" >&2
        exit 1
    fi
done

# What a finished prefix was built with; any change rebuilds it.
key=$({
    cat "$repo/scripts/build-mingw-deps.sh" "$toolchain"
    "$triple-gcc-posix" --version | head -n 1
} | sha256sum | cut -d ' ' -f 1)
stamp=$prefix/.tavimo-deps

up_to_date() { [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "$key" ]; }

if up_to_date; then
    exit 0
fi

mkdir -p "$(dirname "$prefix")"
exec 9> "$prefix.lock"
flock 9
if up_to_date; then
    exit 0
fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo > /dev/null 2>&1; then
        sudo "$@"
    else
        echo "build-mingw-deps: need root or sudo for: $*" >&2
        exit 1
    fi
}

# A fresh Debian machine often lists binary packages only. The source entries are made
# from the machine's own binary entries for its release, so they name the same mirrors.
add_source_entries() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    if [ -z "$codename" ]; then
        echo "build-mingw-deps: cannot tell the Debian release from /etc/os-release" >&2
        exit 1
    fi

    local sources lists
    sources=$({ cat /etc/apt/sources.list.d/*.sources 2> /dev/null || true; } | awk -v release="$codename" '
        BEGIN { RS = ""; ORS = "\n" }
        {
            n = split ($0, lines, "\n"); types = ""; suites = ""; enabled = 1
            for (i = 1; i <= n; ++i)
            {
                if (lines[i] ~ /^Types:/) types = lines[i]
                if (lines[i] ~ /^Suites:/) suites = lines[i]
                if (lines[i] ~ /^Enabled:[ \t]*no/) enabled = 0
            }
            if (! enabled || types !~ /[ \t]deb([ \t]|$)/ || suites !~ ("[ \t]" release "([ \t-]|$)"))
                next
            out = ""
            for (i = 1; i <= n; ++i)
            {
                if (lines[i] ~ /^#/) continue
                out = out (lines[i] ~ /^Types:/ ? "Types: deb-src" : lines[i]) "\n"
            }
            print out
        }')
    lists=$({ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2> /dev/null || true; } |
        sed -nE "s/^[[:space:]]*deb([[:space:]]+\[[^]]*\])?[[:space:]]+([^[:space:]]+)[[:space:]]+(${codename}[^[:space:]]*)(.*)$/deb-src\1 \2 \3\4/p")

    if [ -z "$sources$lists" ]; then
        echo "build-mingw-deps: no apt entry for Debian $codename to make source entries from" >&2
        exit 1
    fi
    echo "build-mingw-deps: adding Debian's source package entries to /etc/apt/sources.list.d/"
    if [ -n "$sources" ]; then
        printf '%s\n' "$sources" | as_root tee /etc/apt/sources.list.d/tavimo-deb-src.sources > /dev/null
    fi
    if [ -n "$lists" ]; then
        printf '%s\n' "$lists" | as_root tee /etc/apt/sources.list.d/tavimo-deb-src.list > /dev/null
    fi
}

has_source_entries() {
    grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
        grep -Eqs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}

if ! apt-cache showsrc libpng1.6 2> /dev/null | grep -q '^Package:'; then
    if ! has_source_entries; then
        add_source_entries
    fi
    as_root apt-get update -qq
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavimo-mingw-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/log

run() {
    if ! "$@" >> "$log" 2>&1; then
        echo "build-mingw-deps: failed: $*" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
}

echo "build-mingw-deps: building libjpeg-turbo and libpng for $triple into $prefix"
rm -rf "$prefix"
mkdir -p "$prefix"

# apt's download user cannot write into a private temporary folder; as root it says so
# and downloads as root, which is harmless here.
(cd "$work" && run apt-get source -qq libjpeg-turbo libpng1.6)

jobs=${JOBS:-$(nproc)}
common=(-G Ninja --toolchain "$toolchain" -DTAVIMO_MINGW_PREFIX="$prefix"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix")

jpeg_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*')
run cmake -S "$jpeg_src" -B "$work/jpeg-build" "${common[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
run cmake --build "$work/jpeg-build" --target install -j "$jobs"
# JUCE asks for libjpeg's internals (JPEG_INTERNALS), which jpeglib.h then includes
# from beside itself; libjpeg-turbo does not install that header.
install -m 644 "$jpeg_src/jpegint.h" "$prefix/include/"

png_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*')
run cmake -S "$png_src" -B "$work/png-build" "${common[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
run cmake --build "$work/png-build" --target install -j "$jobs"

{
    echo "$key"
    echo "libjpeg-turbo ${jpeg_src##*/libjpeg-turbo-}"
    echo "libpng ${png_src##*/libpng1.6-}"
} > "$stamp"
echo "build-mingw-deps: done"
