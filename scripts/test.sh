#!/usr/bin/env bash
# Installs what is missing, builds from scratch or incrementally, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
ctest --test-dir "${KNURL_BUILD_DIR:-build}" --output-on-failure
