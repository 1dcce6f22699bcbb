#!/bin/bash
# The program's window carries the app's icon: under Xvfb, the window named "Quorb" has the
# 256 x 256 icon in _NET_WM_ICON (what a taskbar shows). Exits 77 (skipped) without Xvfb or
# x11-utils.
#   window-icon-under-xvfb.sh QUORB_PROGRAM
set -u
quorb=$1
command -v Xvfb >/dev/null && command -v xprop >/dev/null && command -v xwininfo >/dev/null ||
  exit 77
work=$(mktemp -d)
pids=()
# The app ends before its X server does: one that loses its display mid-run does not end.
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; sed 's/^/  app: /' "$work/app.log" >&2 2>/dev/null; exit 1; }
waitFor() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
waitFor 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
"$quorb" --data-dir "$work/data" --size 480x320 >"$work/app.log" 2>&1 &
pids+=($!)
window() { xwininfo -root -children 2>/dev/null | awk '/"Quorb"/ {print $1; exit}'; }
hasWindow() { [ -n "$(window)" ]; }
waitFor 20 hasWindow || fail "no window"
# The icon is set right after the window is made.
icon() { xprop -id "$(window)" -f _NET_WM_ICON 32c _NET_WM_ICON | head -c 40; }
hasIcon() { [[ "$(icon)" == "_NET_WM_ICON(CARDINAL) = 256, 256, "* ]]; }
waitFor 10 hasIcon || fail "no 256 x 256 icon: $(icon)"
