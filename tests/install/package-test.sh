#!/usr/bin/env bash
# The Debian package: cpack -G DEB writes knurl_<version>_amd64.deb with the fields and files a
# Debian system expects; extracted into a scratch root (dpkg -x), its VST3 and LV2 load in JUCE's
# hosts (knurl_tests, PackagedPlugins) with 23 parameters and 48 samples of latency.
#
# usage: package-test.sh BUILD_DIR KNURL_TESTS VERSION
set -euo pipefail
build_dir=$1 tests=$2 version=$3

work=$(mktemp -d /tmp/knurl-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb="$work/out/knurl_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/out"; fail "no knurl_${version}_amd64.deb"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = knurl ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
echo "Depends: $depends"
packages=$(echo "$depends" | tr ',' '\n' | awk '{ print $1 }')
for lib in libc6 libstdc++6 libfreetype6 libcurl4 libasound2 libx11-6; do
  echo "$packages" | grep -qx "$lib" || fail "Depends lacks $lib"
done
# The typeface is compiled in: no font package.
if echo "$packages" | grep '^fonts-'; then fail "Depends names a font package"; fi
description=$(field Description)
[ "$(echo "$description" | wc -l)" -ge 2 ] || fail "no long description"

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/files"
if grep -v '^\./usr/' "$work/files"; then fail "files outside /usr (above)"; fi
for f in ./usr/lib/vst3/KNURL.vst3/Contents/x86_64-linux/KNURL.so ./usr/lib/lv2/KNURL.lv2/manifest.ttl \
         ./usr/bin/KNURL ./usr/bin/knurl-render ./usr/bin/knurl-shot ./usr/share/applications/knurl.desktop \
         ./usr/share/icons/hicolor/scalable/apps/knurl.svg ./usr/share/man/man1/knurl-render.1.gz \
         ./usr/share/doc/knurl/copyright; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done

root="$work/root"
dpkg -x "$deb" "$root"
"$root/usr/bin/knurl-render" --list-clips >/dev/null || fail "the packaged knurl-render does not run"
KNURL_PACKAGE_ROOT="$root" "$tests" --gtest_filter='PackagedPlugins.*' --gtest_brief=1
echo "ok: $(basename "$deb")"
