#!/usr/bin/env bash
# Installs what is missing, builds, and runs KNURL: the standalone app when a
# display is present, otherwise the offline renderer on one of its audition clips.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
build_dir=${KNURL_BUILD_DIR:-build}

if [ -n "${DISPLAY:-}" ]; then
  exec "$build_dir/KNURL_artefacts/Release/Standalone/KNURL"
fi

out=${KNURL_DEMO_OUT:-knurl-demo.wav}
clip=${KNURL_DEMO_CLIP:-Drum Bus Weak}
"$build_dir/tools/knurl-render" --clip "$clip" --seconds 10 -o "$out" "$@"
echo "No display: rendered the audition clip \"$clip\" through KNURL's start preset to $out"
