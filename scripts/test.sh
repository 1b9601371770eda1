#!/usr/bin/env bash
# Installs what is missing, builds from scratch or incrementally, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The sources are formatted as .clang-format says (scripts/format.sh formats them).
./scripts/format.sh --check
./scripts/build.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# The built VST3 through pluginval at strictness 10, editor tests included (about a minute to
# build the tool on a clean clone, seconds after that; the validation itself takes 15 s).
./scripts/pluginval.sh

# The audition player's thread races once more under ThreadSanitizer: a small build of its own
# (the player and the synthesis, no JUCE) that adds about half a minute.
tsan_dir=${KNURL_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKNURL_SANITIZE_THREAD=ON -DKNURL_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan_dir" --target knurl_tsan_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$tsan_dir/tests/knurl_tsan_tests"

# The state and preset-file readers under libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: a clang build of their own, then a minute per target.
./scripts/fuzz.sh

# Last, so that its summary closes the run.
build_dir=${KNURL_BUILD_DIR:-build}
status=0
ctest --test-dir "$build_dir" --output-on-failure || status=$?
# Ardour crashes that the DAW tests outlived (by judging the results, or repeating the step once)
# are shown, not only kept in ctest's log.
grep -h -E "^(note: Ardour|Ardour stopped during)" "$build_dir/Testing/Temporary/LastTest.log" || true
exit "$status"
