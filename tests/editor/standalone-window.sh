#!/usr/bin/env bash
# Opens the standalone app on a virtual X display, photographs its window, and checks that the
# window holds the editor at its design size of 560 × 475, drawn as knurl-shot draws it.
#
# usage: standalone-window.sh STANDALONE_APP KNURL_SHOT OUTPUT_FOLDER
# Leaves standalone-window.png (the whole window) and standalone-editor.png (the editor's part)
# in OUTPUT_FOLDER for a person to look at. Exits 77 (skipped) when xvfb-run or ImageMagick is missing.
set -euo pipefail

app=$1 shot=$2 out=$3
mkdir -p "$out"

for tool in xvfb-run xwininfo import convert compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d /tmp/knurl-standalone-XXXXXX)
trap 'rm -rf "$work"' EXIT

# What the editor should look like: the same product state, drawn headless.
"$shot" -o "$work/reference.png"

# The app keeps its settings and the user's files under HOME: give it an empty one.
cat >"$work/photograph.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
app=$1 work=$2
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" "$app" >"$work/app.log" 2>&1 &
pid=$!
id=""
for _ in $(seq 1 100); do
  id=$(xwininfo -root -tree 2>/dev/null | awk '/"KNURL": \("KNURL"/ { print $1; exit }')
  [ -n "$id" ] && break
  sleep 0.2
done
if [ -z "$id" ]; then
  echo "the KNURL window never appeared"; kill "$pid" || true; cat "$work/app.log"; exit 1
fi
sleep 2 # a few of the editor's 33 ms frames
xwininfo -id "$id" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }' >"$work/size"
import -window "$id" "$work/window.png"
kill "$pid"
wait "$pid" || true
INNER
mkdir -p "$work/home"
# The app is the product itself: in a build given a usage key it would report this run. The
# user's own switch, off in this home, keeps it from sending anything.
mkdir -p "$work/home/.config/Holmvane/telemetry"
printf '{\n  "shareUsageData": false,\n  "installID": "%s",\n  "disclosureSeen": 1\n}\n' \
  "$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')" >"$work/home/.config/Holmvane/telemetry/privacy.json"
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/photograph.sh" "$app" "$work"

read -r width height <"$work/size"
cp "$work/window.png" "$out/standalone-window.png"
echo "window: ${width} × ${height}"

# The window frames the editor with an equal border left, right and below; the title bar and
# the framework's input-muted notice sit above it.
extra=$((width - 560))
if [ "$extra" -lt 0 ] || [ $((extra % 2)) -ne 0 ] || [ "$extra" -gt 32 ]; then
  echo "FAIL: a window ${width} wide cannot hold a 560-wide editor in an even frame"; exit 1
fi
border=$((extra / 2))
top=$((height - border - 475))
if [ "$top" -lt 0 ]; then
  echo "FAIL: a window ${height} high cannot hold a 475-high editor"; exit 1
fi

convert "$work/window.png" -crop "560x475+${border}+${top}" +repage "$work/editor.png"
cp "$work/editor.png" "$out/standalone-editor.png"

differing=$(compare -metric AE -fuzz 3% "$work/editor.png" "$work/reference.png" null: 2>&1 || true)
echo "editor at (${border}, ${top}); pixels differing from knurl-shot's picture: ${differing}"
if ! [[ "$differing" =~ ^[0-9]+$ ]] || [ "$differing" -gt 2660 ]; then # at most 1 % of the canvas
  echo "FAIL: the window does not show the editor"; exit 1
fi

# The editor ends where the 560 × 475 area ends: the frame just outside it is not the editor.
outside=$(convert "$work/window.png" -crop "1x475+$((border - 1))+${top}" +repage "$work/left.png" && \
          convert "$work/reference.png" -crop "1x475+0+0" +repage "$work/edge.png" && \
          compare -metric AE -fuzz 3% "$work/left.png" "$work/edge.png" null: 2>&1 || true)
if [ "$border" -gt 0 ] && { ! [[ "$outside" =~ ^[0-9]+$ ]] || [ "$outside" -lt 237 ]; }; then
  echo "FAIL: the editor seems wider than 560 (the column left of it matches its edge)"; exit 1
fi

echo "ok: the standalone window shows the editor at 560 × 475"
