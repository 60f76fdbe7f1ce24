#!/usr/bin/env bash
# The transcoder's property frame as a graph editor shows it, on the test run's X
# display: the harness opens it (closing it itself after 8 s), ffmpeg's x11grab takes
# screenshots until the About page is seen drawn with its controls, and the last one is
# kept as a PNG. The filter and its page come from the server registered in the prefix.
set -uo pipefail
exe=$1
png=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scripts=$(cd "$here/../../scripts" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
[ -n "${DISPLAY:-}" ] || { echo "property frame: no X display"; exit 1; }

bash "$scripts/wine-run" "$exe" --property-pages --close-after 8000 >"$tmp/out" 2>&1 &
frame=$!
seen=1
for _ in $(seq 1 40); do
    sleep 0.5
    ffmpeg -v error -f x11grab -draw_mouse 0 -i "$DISPLAY" -frames:v 1 -pred none -y "$tmp/shot.png" \
        </dev/null >/dev/null 2>&1 || continue
    if python3 "$here/check_property_frame.py" "$tmp/shot.png" >"$tmp/verdict"; then
        seen=0
        break
    fi
    kill -0 "$frame" 2>/dev/null || break
done
wait "$frame"
status=$?
[ -f "$tmp/shot.png" ] && cp "$tmp/shot.png" "$png"
if [ $status -ne 0 ]; then
    echo "property frame: the harness failed ($status)"
    cat "$tmp/out"
    exit 1
fi
if [ $seen -ne 0 ]; then
    cat "$tmp/verdict" 2>/dev/null || echo "property frame: no screenshot"
    exit 1
fi
echo "property frame: drawn with its controls ($png)"
