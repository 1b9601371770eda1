#!/usr/bin/env bash
# Validates the built VST3 with pluginval 1.0.3 at strictness 10, in process, on a virtual display
# (so that its editor tests run too) and with a temporary HOME. Any failure fails.
# pluginval's source is in tests/pluginval (upstream's, its CMakeLists.txt adapted to Debian's
# JUCE; KNURL_PLUGINVAL_SOURCE names another copy). It is built into BUILD/pluginval, where a
# rerun finds it built.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${KNURL_BUILD_DIR:-build}
source_dir=${KNURL_PLUGINVAL_SOURCE:-tests/pluginval}
tool_dir="$build_dir/pluginval"
vst3="$build_dir/KNURL_artefacts/Release/VST3/KNURL.vst3"
[ -d "$vst3" ] || { echo "pluginval.sh: $vst3 is not built (scripts/build.sh)" >&2; exit 1; }

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
mkdir -p "$tool_dir"
cmake -S "$source_dir" -B "$tool_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUGINVAL_FETCH_JUCE=OFF "${launcher[@]}" >/dev/null
if ! cmake --build "$tool_dir" --parallel "$(nproc)" >"$tool_dir/build.log" 2>&1; then
  tail -n 40 "$tool_dir/build.log"
  echo "pluginval.sh: pluginval does not build" >&2
  exit 1
fi

home=$(mktemp -d /tmp/knurl-pluginval-XXXXXX)
trap 'rm -rf "$home"' EXIT
log="$build_dir/pluginval.log"
echo "== pluginval, strictness 10: $vst3"
if HOME="$home" xvfb-run -a -s "-screen 0 1280x1024x24" "$tool_dir/pluginval_artefacts/Release/pluginval" \
     --strictness-level 10 --validate-in-process --validate "$vst3" >"$log" 2>&1; then
  grep -c '^Starting tests in' "$log" | xargs printf '%s test groups passed\n'
else
  tail -n 60 "$log"
  echo "pluginval.sh: KNURL fails pluginval (the whole log: $log)" >&2
  exit 1
fi
