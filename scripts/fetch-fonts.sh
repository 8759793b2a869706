#!/usr/bin/env bash
# Puts the editor's three fonts and their licence texts into resources/, fetched from the
# package registries at pinned versions and checked by SHA-256. Says nothing when every
# file is already there and intact; a download whose checksum differs is an error.
set -euo pipefail
cd "$(dirname "$0")/.."

dest=resources

# destination | SHA-256 | source: npm:<package@version>:<path in tarball> or deb:<package=version>:<path>
files=(
    "Inter-Bold.ttf|790c108befe859dac2ddbd20af3fbb6917c601b3d544c8a05761519f3b5508fe|npm:inter-font@3.19.0:package/ttf/Inter-Bold.ttf"
    "Inter-Bold.OFL.txt|6e6410f2892d61813f54654098dc9654d0a3af2e92172999bee07eec13b0a75a|npm:inter-font@3.19.0:package/OFL.txt"
    "LexendDeca-Medium.ttf|4c56b77b11262d58a5272dcd2545f4b8fa661e2f0356a87e0a9bbbdf3b1d723f|npm:@expo-google-fonts/lexend-deca@0.4.1:package/500Medium/LexendDeca_500Medium.ttf"
    "LexendDeca-Medium.OFL.txt|5da8505887d0fa7fe963445fd58852707fda34adfeb65af25c99d152bab285bd|npm:@expo-google-fonts/lexend-deca@0.4.1:package/LICENSE_FONT"
    "NotoSansMono-Bold.ttf|b22563d5f03b345a62115e78d8789c9ed99c2cfa8059fad6e7a5c4ced288e21e|deb:fonts-noto-mono=20201225-1:usr/share/fonts/truetype/noto/NotoSansMono-Bold.ttf"
    "NotoSansMono-Bold.OFL.txt|075f91382875da1c4b491f1facf2586f55448705133264d98ce15cab6211b125|deb:fonts-noto-mono=20201225-1:usr/share/doc/fonts-noto-mono/copyright"
)

intact() { [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]; }

wanted=()
for entry in "${files[@]}"; do
    IFS='|' read -r name sum source <<< "$entry"
    intact "$dest/$name" "$sum" || wanted+=("$entry")
done
[ ${#wanted[@]} -eq 0 ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Unpacks a source once into $work/<tag> and prints that folder.
unpack() {
    local kind=$1 pkg=$2
    local dir="$work/$(printf '%s' "$kind-$pkg" | tr -c 'A-Za-z0-9.=-' '_')"
    if [ ! -d "$dir" ]; then
        mkdir -p "$dir"
        case "$kind" in
            npm)
                # Errors only (--silent would keep even those in npm's own log), shown on failure.
                (cd "$dir" && npm pack --loglevel=error "$pkg" > pack.txt 2> npm.log) \
                    || { cat "$dir/npm.log" >&2; echo "fetch-fonts: npm pack $pkg failed" >&2; return 1; }
                tar -xzf "$dir/$(tail -n 1 "$dir/pack.txt")" -C "$dir"
                ;;
            deb)
                if ! (cd "$dir" && apt-get download -qq "$pkg" > /dev/null 2>&1); then
                    as_root apt-get update -qq
                    (cd "$dir" && apt-get download -qq "$pkg" > /dev/null) \
                        || { echo "fetch-fonts: apt-get download $pkg failed" >&2; return 1; }
                fi
                dpkg-deb -x "$dir"/*.deb "$dir"
                ;;
        esac
    fi
    printf '%s' "$dir"
}

echo "fetch-fonts: fetching ${#wanted[@]} file(s) into $dest/"
for entry in "${wanted[@]}"; do
    IFS='|' read -r name sum source <<< "$entry"
    kind=${source%%:*}
    rest=${source#*:}
    pkg=${rest%%:*}
    path=${rest#*:}
    dir=$(unpack "$kind" "$pkg")
    if ! intact "$dir/$path" "$sum"; then
        echo "fetch-fonts: $path from $pkg does not have the pinned SHA-256 $sum" >&2
        exit 1
    fi
    cp "$dir/$path" "$dest/$name.part"
    mv "$dest/$name.part" "$dest/$name"
done
