#!/usr/bin/env bash
# Installs what is missing, builds, and runs KNURL: the standalone app when a
# display is present, otherwise the offline renderer on the built-in demo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
build_dir=${KNURL_BUILD_DIR:-build}

if [ -n "${DISPLAY:-}" ]; then
  exec "$build_dir/KNURL_artefacts/Release/Standalone/KNURL"
fi

out=${KNURL_DEMO_OUT:-knurl-demo.wav}
"$build_dir/tools/knurl-render" --demo -o "$out" "$@"
echo "No display: rendered the built-in demo through KNURL to $out"
