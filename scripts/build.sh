#!/usr/bin/env bash
# Set-up, Release build and install: the first of the README's two commands.
# Builds everything in build/, installs the plug-in into ~/.vst3 and renders a few seconds of
# a generated test signal through the installed bundle with the command-line host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# Configured exactly as scripts/test.sh configures build/, so that a test run after this one
# reuses the whole build instead of compiling most of it again with other flags.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIMO_WARNINGS_AS_ERRORS=ON > /dev/null
cmake --build build -j "${JOBS:-$(nproc)}"

bundle="build/TavimoLimiter_artefacts/Release/VST3/Tavimo Limiter.vst3"
install_dir="${HOME}/.vst3"
mkdir -p "$install_dir"
rm -rf "${install_dir}/Tavimo Limiter.vst3"
cp -R "$bundle" "$install_dir/"
echo "installed ${install_dir}/Tavimo Limiter.vst3"

echo "== rendering 4 s of pink noise with a tone (peaks above full scale) through the installed bundle"
build/tools/tavimo-render --plugin "${install_dir}/Tavimo Limiter.vst3" --seconds 4 \
    --output build/tavimo-render-demo.wav
