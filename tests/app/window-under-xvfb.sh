#!/usr/bin/env bash
# The program in a real window on an X server (Xvfb), driven with xdotool as a person's window
# manager would: asked larger than the screen, the window opens inside it with its shape kept;
# resized, the frame follows (the last frame drawn, saved at the end, has the new size); SIGTERM
# then ends it cleanly. Exits 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
quorb="$1"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "no Xvfb or xdotool"; exit 77; }

work="$(mktemp -d /tmp/quorb-xvfb-XXXXXX)"
xvfb="" app=""
cleanup() {
  [[ -n "$app" ]] && kill "$app" 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- quorb's errors:"; cat "$work/errors" 2>/dev/null || true; exit 1; }

# A display number of its own: Xvfb picks a free one and writes it.
screenW=1366 screenH=768
Xvfb -displayfd 3 -screen 0 "${screenW}x${screenH}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"

HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  "$quorb" --size 1920x1080 --offline --timings --data-dir "$work/data" --screenshots "$work/shots" \
  >"$work/output" 2>"$work/errors" &
app=$!

window="$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" | head -1)" ||
  fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "opened at ${WIDTH}x${HEIGHT}+${X}+${Y} on a ${screenW}x${screenH} screen"
(( X >= 0 && Y >= 0 && X + WIDTH <= screenW && Y + HEIGHT <= screenH )) ||
  fail "the window is not inside the screen"
(( WIDTH * 1080 - HEIGHT * 1920 <= 1920 && HEIGHT * 1920 - WIDTH * 1080 <= 1080 )) ||
  fail "the window lost its shape"

# Resized once it draws (a sanitizer build takes a while to start).
for _ in $(seq 200); do grep -q "first frame drawn" "$work/output" && break; sleep 0.1; done
xdotool windowsize "$window" 1170 540
for _ in $(seq 100); do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  (( WIDTH == 1170 && HEIGHT == 540 )) && break
  sleep 0.1
done
(( WIDTH == 1170 && HEIGHT == 540 )) || fail "the window was not resized (${WIDTH}x${HEIGHT})"
# Frames at the new size (slow ones under a sanitizer).
sleep 3

kill -TERM "$app"
status=0
wait "$app" || status=$?
app=""
(( status == 0 )) || fail "exit status $status after SIGTERM"
last="$(ls "$work/shots"/*.png | sort | tail -1)"
read -r w3 w2 w1 w0 h3 h2 h1 h0 < <(od -An -tu1 -j16 -N8 "$last")
frameW=$(( (w3 << 24) | (w2 << 16) | (w1 << 8) | w0 ))
frameH=$(( (h3 << 24) | (h2 << 16) | (h1 << 8) | h0 ))
echo "last frame ${frameW}x${frameH} ($(basename "$last"))"
(( frameW == 1170 && frameH == 540 )) || fail "the frame did not follow the window"
echo "ok"
