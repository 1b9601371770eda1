#!/usr/bin/env bash
# KNURL in a real DAW: Debian's Ardour 7, headless (ardour7-lua, "None (Dummy)" backend, 48 kHz).
# A session with a stereo drum track gets KNURL in one format, two settings and an automated
# "kickAttack", and is saved. Ardour's exporter reopens it in new processes and exports the master
# bus twice, and once more with KNURL deactivated; check.py judges the exports against
# knurl-render's offline renders, and the two exports must be the same (within a few float steps).
#
# usage: daw-test.sh vst3|lv2 KNURL_RENDER VST3_BUNDLE LV2_BUNDLE LV2_URI
# Exits 77 (skipped) when Ardour is not installed (scripts/install-deps.sh installs it).
# KNURL_DAW_KEEP=1 keeps the work folder (session, exports, Ardour's logs) for a look.
set -euo pipefail

format=$1 render=$2 vst3=$3 lv2=$4 lv2_uri=$5
here=$(cd "$(dirname "$0")" && pwd)
seconds=3                         # the drum clip
lead=12000                        # and the silence before it: Ardour starts an export with a short
                                  # fade-in whose timing varies on a busy machine
switch=$((lead + 48000 * 3 / 2))  # where the automation reaches +100

for tool in ardour7-lua ardour7-export python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d /tmp/knurl-daw-XXXXXX)
if [ -n "${KNURL_DAW_KEEP:-}" ]; then
  echo "work folder: $work"
else
  trap 'rm -rf "$work"' EXIT
fi
session="$work/knurl"

# Ardour's settings, caches and plug-in lists for this run alone, and only the KNURL under test:
# the built bundle, linked where Ardour looks for a user's plug-ins.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export LV2_PATH="$HOME/.lv2"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
ln -s "$vst3" "$HOME/.vst3/KNURL.vst3"
ln -s "$lv2" "$HOME/.lv2/KNURL.lv2"

if [ "$format" = vst3 ]; then
  # Ardour lists a VST3 plug-in only once its scanner has indexed it.
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/KNURL.vst3"
  plugin=KNURL
else
  plugin=$lv2_uri
fi

"$render" --clip "Boom Bap Break" --seconds "$seconds" --set bypass=on -o "$work/clip.wav" --quiet

# Runs one step in a new Ardour process: a step of session.lua, or an export by Ardour's
# command-line exporter. (Exports from inside the Lua session, ARDOUR.SimpleExport, race Ardour
# 7.3's engine thread as they finish and corrupt its heap on a busy machine; the exporter, which
# waits differently, crashed far less in the same trials.) Ardour sometimes crashes while it
# shuts down: a step that reported its work done is judged by its results, and the crash is
# reported. A step that stopped before that runs again from the session as it was, up to five
# times in all: on a busy machine the exporter corrupts its heap as an export starts (free():
# invalid size, double free) in about one run in six, and as often with KNURL taken out of the
# session, so two tries were not enough.
crashes=0
attempts=5
run_step() {
  local name=$1 done=$2; shift 2
  rm -rf "$session.before"
  [ ! -d "$session" ] || cp -a "$session" "$session.before"
  for attempt in $(seq "$attempts"); do
    local log="$work/$name-$attempt.log" status=0
    timeout 60 "$@" >"$log" 2>&1 || status=$?
    if grep -q "$done" "$log"; then
      if [ "$status" -ne 0 ]; then
        echo "note: Ardour ($format) exited with status $status after finishing '$name' (a crash while shutting down)"
        crashes=$((crashes + 1))
      fi
      grep '^KNURL-DAW' "$log" | grep -v ' done$' || true
      cp "$log" "$work/$name.log"
      return 0
    fi
    echo "Ardour stopped during '$name' ($format, status $status, attempt $attempt):"
    tail -n 20 "$log"
    crashes=$((crashes + 1))
    rm -rf "$session"
    [ ! -d "$session.before" ] || cp -a "$session.before" "$session"
  done
  echo "FAIL: '$name' did not complete in $attempts attempts"
  exit 1
}
lua_step() { local name=$1; shift; run_step "$name" "^KNURL-DAW $name done" ardour7-lua "$here/session.lua" "$name" "$session" knurl "$@"; }
export_step() { rm -f "$work/$1.wav"; run_step "export-$1" '^\* Done\.' ardour7-export -b float -o "$work/$1.wav" "$session" "$2"; }

lua_step prepare "$seconds.5"
# Headless Ardour cannot import a file: the recorded takes become the track's input, the clip
# after the lead-in.
python3 "$here/fill-takes.py" "$work/clip.wav" "$lead" "$work/drums.wav" \
    "$session"/interchange/knurl/audiofiles/*%L.wav "$session"/interchange/knurl/audiofiles/*%R.wav
# How KNURL with the test's settings sounds on that input before and after the switch.
for attack in 0 100; do
  "$render" -i "$work/drums.wav" -o "$work/ref-$attack.wav" --set mode=Kick --set autoGain=off \
      --set kickAttack=$attack --quiet
done

lua_step setup "$format" "$plugin" "$switch"
# Each export opens the saved session in a new process: KNURL's state comes back from what
# Ardour saved. The second must match the first (check.py says how closely).
export_step first knurl
export_step second knurl
export_step bypassed bypassed

# The values Ardour reads back from its controls are those it set (for the LV2, patch properties;
# the plug-in's saved state is read back by check.py).
if ! grep -qx 'KNURL-DAW host values mode=0 autoGain=0' "$work/setup.log"; then
  echo "FAIL: Ardour reads back other values than it set:"
  grep 'host values' "$work/setup.log" || true
  exit 1
fi

# Ardour's own output: no error or warning about KNURL, and the plug-in reports 1 ms of latency.
if grep -E -i "(LV2|VST3)<KNURL>|patch:Set|KNURL.*(error|warning)" "$work"/setup.log "$work"/export-*.log; then
  echo "FAIL: Ardour reported the lines above about KNURL"
  exit 1
fi
if ! grep -q '^KNURL-DAW latency 48$' "$work/setup.log"; then
  echo "FAIL: KNURL does not report 48 samples of latency"
  exit 1
fi

python3 "$here/check.py" "$work" "$lead" "$switch" "$session" "$format"
[ "$crashes" -eq 0 ] || echo "note: $crashes Ardour run(s) crashed and were judged or repeated (see above)"
echo "ok: KNURL ($format) in Ardour"
