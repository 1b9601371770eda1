#!/usr/bin/env bash
# Formats the C++ sources with clang-format 14 and the root .clang-format.
# --check changes nothing and fails, naming the files, when any file is not formatted.
# The vendored pluginval keeps its own style.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/pluginval/')
if [ "${1:-}" = "--check" ]; then
  clang-format-14 --dry-run --Werror "${files[@]}"
else
  clang-format-14 -i "${files[@]}"
fi
