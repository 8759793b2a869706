#!/usr/bin/env bash
# The whole test suite: the second of the README's two commands.
# Checks the formatting, builds with warnings as errors and runs every test, then does the
# same in a second build under AddressSanitizer and UndefinedBehaviorSanitizer, runs the
# processor's tests (its threaded stress test among them) in a third build under
# ThreadSanitizer, builds and tests once more against JUCE 8.0.1 when it lies beside the
# checkout (../shared/juce/JUCE-8.0.1), then cross-builds the Windows artefacts and runs
# their tests under Wine (always in CI, and elsewhere when Wine is installed), the exchange
# of saved states between the Linux bundle of the first build and the Windows bundle among
# them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs="${JOBS:-$(nproc)}"

# The editor's real-window tests (label "window") need an X display: they get a private Xvfb
# of their own, one test at a time; everything else runs without one.
window_tests() {
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$1" --output-on-failure --no-tests=error -L window
}

echo "== formatting"
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== release build"
# The same configuration as scripts/build.sh, whose build this reuses.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIMO_WARNINGS_AS_ERRORS=ON > /dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs" -LE window
window_tests build

echo "== sanitizer build (address, undefined)"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVIMO_WARNINGS_AS_ERRORS=ON \
    -DTAVIMO_SANITIZERS=address,undefined -DTAVIMO_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build build-sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs" -LE window
window_tests build-sanitize
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== thread sanitizer build (processor tests)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVIMO_WARNINGS_AS_ERRORS=ON \
    -DTAVIMO_SANITIZERS=thread -DTAVIMO_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build build-tsan -j "$jobs" --target tavimo_processor_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$jobs" -L processor

echo "== JUCE 8.0.1 build"
# JUCE 8.0.1 from beside the checkout (CI has it there): the same build and tests on the
# newer JUCE. Debian's JUCE 7.0.5 stays the default, and the Windows build stays on it
# (JUCE 8 no longer supports MinGW).
juce8_dir="$(cd .. && pwd)/shared/juce/JUCE-8.0.1"
if [ -d "$juce8_dir" ]; then
    cmake -S . -B build-juce8 -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIMO_WARNINGS_AS_ERRORS=ON \
        -DTAVIMO_JUCE_DIR="$juce8_dir" > /dev/null
    cmake --build build-juce8 -j "$jobs"
    ctest --test-dir build-juce8 --output-on-failure --no-tests=error -j "$jobs" -LE window
    window_tests build-juce8
else
    echo "skipped: no JUCE 8.0.1 at $juce8_dir"
fi

echo "== windows build (MinGW-w64, tests under Wine)"
if [ "${CI:-}" = true ] || command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ]; then
    scripts/setup.sh --windows
    # The native build above is named so that its hosted tests and the Windows ones can
    # hand each other saved states (ctest runs both sides from the Windows tree).
    cmake -S . -B build-windows -G Ninja --no-warn-unused-cli --toolchain cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release -DTAVIMO_WARNINGS_AS_ERRORS=ON -DTAVIMO_NATIVE_BUILD_DIR="$PWD/build" > /dev/null
    cmake --build build-windows -j "$jobs"
    ctest --test-dir build-windows --output-on-failure --no-tests=error -j "$jobs"
else
    echo "skipped: Wine is not installed here (scripts/setup.sh --windows installs it and MinGW-w64)"
fi
