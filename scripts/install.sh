#!/usr/bin/env bash
# Installs KNURL for the current user, without root:
#   ~/.vst3/KNURL.vst3 and ~/.lv2/KNURL.lv2      where VST3 and LV2 hosts look for a user's plug-ins
#   ~/.local/bin/KNURL, knurl-render, knurl-shot
#   ~/.local/share: the menu entry, its icon, the manual page and the licence
# It builds first (scripts/build.sh; --no-build installs what build/ already holds).
# Every file and folder it creates is listed in ~/.local/share/knurl/installed-files;
#   scripts/install.sh --uninstall
# removes exactly those, and nothing else. Installing again replaces the previous install.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${KNURL_BUILD_DIR:-build}
record_dir="$HOME/.local/share/knurl"
record="$record_dir/installed-files"
user=${USER:-$(id -un)}

usage() { echo "usage: scripts/install.sh [--no-build | --uninstall]" >&2; exit 2; }

# Removes what the record lists: files first, then the folders it created, deepest first,
# each only once it is empty (a folder the user has since put files in stays).
uninstall() {
  [ -f "$record" ] || { echo "KNURL is not installed for $user (no $record)"; return 0; }
  local kind path dirs=()
  while IFS=' ' read -r kind path; do
    case $kind in
      file) rm -f -- "$path" ;;
      dir) dirs+=("$path") ;;
    esac
  done <"$record"
  rm -f -- "$record"
  [ ${#dirs[@]} -eq 0 ] || printf '%s\n' "${dirs[@]}" | sort -r | while IFS= read -r path; do
    rmdir -- "$path" 2>/dev/null || true
  done
  echo "KNURL removed for $user"
}

# Creates a folder and any missing parents, recording each one it creates.
make_dir() {
  [ -d "$1" ] && return 0
  make_dir "$(dirname -- "$1")"
  mkdir -- "$1"
  echo "dir $1" >>"$new_record"
}

# Copies a staged tree into a destination, recording every folder it creates and every file.
copy_tree() {
  local from=$1 to=$2 rel
  make_dir "$to"
  while IFS= read -r -d '' rel; do
    rel=${rel#"$from"}
    if [ -d "$from$rel" ]; then
      make_dir "$to$rel"
    else
      cp -p -- "$from$rel" "$to$rel"
      echo "file $to$rel" >>"$new_record"
    fi
  done < <(find "$from" -mindepth 1 -print0 | sort -z)
}

build=1
case "${1:-}" in
  "") ;;
  --no-build) build=0 ;;
  --uninstall) uninstall; exit 0 ;;
  *) usage ;;
esac
[ $# -le 1 ] || usage

[ "$build" -eq 0 ] || ./scripts/build.sh
if [ ! -f "$build_dir/cmake_install.cmake" ]; then
  echo "install.sh: nothing is built in $build_dir (run ./scripts/build.sh)" >&2
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build_dir" --prefix "$stage" >/dev/null
# The menu entry starts the app by its full path: ~/.local/bin is not always on PATH.
sed -i "s|^Exec=KNURL\$|Exec=$HOME/.local/bin/KNURL|" "$stage/share/applications/knurl.desktop"

[ ! -f "$record" ] || uninstall >/dev/null
new_record="$stage/installed-files"
: >"$new_record"
copy_tree "$stage/lib/vst3" "$HOME/.vst3"
copy_tree "$stage/lib/lv2" "$HOME/.lv2"
copy_tree "$stage/bin" "$HOME/.local/bin"
copy_tree "$stage/share" "$HOME/.local/share"
make_dir "$record_dir"
cp -- "$new_record" "$record"

cat <<EOF
KNURL installed for $user:
  VST3  $HOME/.vst3/KNURL.vst3
  LV2   $HOME/.lv2/KNURL.lv2
  app   $HOME/.local/bin/KNURL (also in the applications menu), knurl-render, knurl-shot
Rescan plug-ins in your host to find it. Remove it with: scripts/install.sh --uninstall
EOF
