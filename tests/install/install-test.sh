#!/usr/bin/env bash
# What `cmake --install` puts where, and the per-user install round trip of scripts/install.sh:
# it installs into a temporary HOME beside files of other software, and --uninstall leaves that
# HOME exactly as it was.
#
# usage: install-test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build_dir=$2

work=$(mktemp -d /tmp/knurl-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# 1. cmake --install BUILD --prefix P
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in lib/vst3/KNURL.vst3/Contents/x86_64-linux/KNURL.so \
         lib/lv2/KNURL.lv2/libKNURL.so lib/lv2/KNURL.lv2/manifest.ttl lib/lv2/KNURL.lv2/dsp.ttl \
         bin/KNURL bin/knurl-render bin/knurl-shot \
         share/applications/knurl.desktop share/icons/hicolor/scalable/apps/knurl.svg \
         share/man/man1/knurl-render.1.gz share/doc/knurl/copyright; do
  [ -e "$prefix/$f" ] || fail "cmake --install did not install $f"
done
for f in bin/KNURL bin/knurl-render bin/knurl-shot; do
  [ -x "$prefix/$f" ] || fail "$f is not executable"
done
"$prefix/bin/knurl-render" --help >/dev/null || fail "the installed knurl-render does not run"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/knurl.desktop" || fail "the menu entry is not valid"
fi
grep -q '^Icon=knurl$' "$prefix/share/applications/knurl.desktop" || fail "the menu entry names another icon"
# `man knurl-render` finds the page beside the program, and groff reads it without a warning.
page=$(PATH="$prefix/bin:$PATH" MANPATH= man -w knurl-render) || fail "man does not find knurl-render"
[ "$page" = "$prefix/share/man/man1/knurl-render.1.gz" ] || fail "man found $page"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
echo "ok: cmake --install"

# 2. scripts/install.sh for one user, and --uninstall
home="$work/home"
mkdir -p "$home/.vst3/Other.vst3" "$home/.local/bin" "$home/.local/share/applications"
echo other >"$home/.vst3/Other.vst3/other.so"
echo other >"$home/.local/bin/other-tool"
echo other >"$home/.local/share/applications/other.desktop"
listing() { (cd "$home" && find . -printf '%p %s\n' | sort); }
listing >"$work/before"

run() { HOME="$home" KNURL_BUILD_DIR="$build_dir" "$source_dir/scripts/install.sh" "$@"; }
run --no-build >/dev/null
run --no-build >/dev/null # again: replaces the first install
for f in .vst3/KNURL.vst3/Contents/x86_64-linux/KNURL.so .lv2/KNURL.lv2/manifest.ttl \
         .local/bin/KNURL .local/bin/knurl-render .local/bin/knurl-shot \
         .local/share/applications/knurl.desktop .local/share/icons/hicolor/scalable/apps/knurl.svg \
         .local/share/man/man1/knurl-render.1.gz; do
  [ -e "$home/$f" ] || fail "install.sh did not install ~/$f"
done
grep -qx "Exec=$home/.local/bin/KNURL" "$home/.local/share/applications/knurl.desktop" \
  || fail "the user's menu entry does not start ~/.local/bin/KNURL"
"$home/.local/bin/knurl-render" --help >/dev/null || fail "~/.local/bin/knurl-render does not run"

run --uninstall >/dev/null
listing | diff "$work/before" - || fail "--uninstall did not leave HOME as it was (differences above)"
run --uninstall | grep -q "not installed" || fail "a second --uninstall should find nothing to remove"
echo "ok: scripts/install.sh and --uninstall"
