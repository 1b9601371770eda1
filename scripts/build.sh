#!/usr/bin/env bash
# Configures and builds everything (plug-ins, standalone app, renderer, tests, benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KNURL_BUILD_DIR:-build}
# Paths below the checkout hash as relative, so every clone shares one ccache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" "$@"
