#!/usr/bin/env bash
# Fuzzes the readers of outside data: a host's saved state (setStateInformation) and a user
# preset file (UserPresets::readFile), each a libFuzzer target built with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its own. Every kept
# regression input is replayed first; then each target runs from its seed corpus for a
# bounded time. Exits non-zero on any crash, hang, leak, sanitizer report or broken invariant.
#   KNURL_FUZZ_SECONDS   seconds per target (default 60)
#   KNURL_FUZZ_BUILD_DIR build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${KNURL_FUZZ_SECONDS:-60}
build_dir=${KNURL_FUZZ_BUILD_DIR:-build-fuzz}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKNURL_FUZZ=ON \
    -DKNURL_BUILD_TESTS=OFF -DKNURL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target knurl_fuzz_state knurl_fuzz_user_presets

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# target, corpus and regression folder name, dictionary
run() {
  local binary="$build_dir/fuzz/$1" name=$2
  local work="$build_dir/fuzz-work/$name" artifacts="$build_dir/fuzz-artifacts/$name-"
  mkdir -p "$work" "$(dirname "$artifacts")"

  local regressions=(fuzz/regressions/"$name"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== $name: replaying ${#regressions[@]} regression inputs"
    "$binary" -rss_limit_mb=2048 -timeout=10 "${regressions[@]}" >"$build_dir/fuzz-$name-regressions.log" 2>&1 || {
      tail -n 60 "$build_dir/fuzz-$name-regressions.log"
      echo "fuzz.sh: a $name regression input fails again" >&2
      return 1
    }
  fi

  echo "== $name: fuzzing for $seconds s"
  # In this one process (no -jobs, the machine is shared); new inputs go to the work
  # folder, the committed seeds stay as they are.
  "$binary" "$work" "fuzz/corpus/$name" -dict="fuzz/$name.dict" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 -artifact_prefix="$artifacts" \
      >"$build_dir/fuzz-$name.log" 2>&1 || {
    tail -n 60 "$build_dir/fuzz-$name.log"
    echo "fuzz.sh: $name failed; the input is kept in $(dirname "$artifacts")" >&2
    return 1
  }
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$build_dir/fuzz-$name.log" | tr '\n' ' '
  echo
}

status=0
run knurl_fuzz_state state || status=1
run knurl_fuzz_user_presets user-presets || status=1
exit $status
