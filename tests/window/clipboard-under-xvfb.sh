#!/bin/bash
# The desktop program in a real X11 window (Xvfb), its clipboard and primary selection shared
# with another program: a second X client puts " zz top" on the clipboard, Ctrl+V (sent with
# xdotool as a person's keys) pastes it into the home screen's search box, which drops the blanks
# as it does when they are typed; Ctrl+A and Ctrl+C then give "ZZTOP" back to the other client on
# both selections.
#
# Usage: clipboard-under-xvfb.sh QUORB_PROGRAM. Exits 77 (skipped) without Xvfb, xdotool or
# Python's tkinter.
set -u
quorb=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || exit 77
python3 -c 'import tkinter' 2>/dev/null || exit 77

work=$(mktemp -d)
pids=()
# The last started first: the app and the other client end while their X server still runs (a
# program whose server is gone first may never notice and never exit); each is waited for, and
# killed outright after 5 s.
cleanup() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2
    exit 1
}
# Polls a command for up to $1 seconds.
waitFor() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
waitFor 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

# A fifth launch with the tour and the tutorials behind it: the search box takes the keyboard.
mkdir -p "$work/data"
cat >"$work/data/settings.json" <<'JSON'
{"sessions": 4, "introVisited": true, "discoverUsed": true, "createVisited": true}
JSON
"$quorb" --data-dir "$work/data" --size 960x640 >"$work/app.log" 2>&1 &
pids+=($!)
waitFor 20 grep -q 'HOME SCENE' "$work/data/analytics.jsonl" 2>/dev/null || fail "no home scene"
window=$(xdotool search --sync --name '^Quorb$' | head -1)
[ -n "$window" ] || fail "no window"
# No window manager: the keyboard goes to the window under the pointer.
xdotool mousemove --window "$window" 480 600
sleep 0.5  # the search box attaches 0.2 s into the home scene

# The other program owns the clipboard until the app takes it over (its Ctrl+C).
python3 - "$window" <<'PY' &
import subprocess, sys, time, tkinter
root = tkinter.Tk()
root.withdraw()
root.clipboard_clear()
root.clipboard_append(" zz top")
root.update()
subprocess.run(["xdotool", "key", "ctrl+v"], check=True)
# Serves the app's request for the text, then lets it settle before the copy.
end = time.time() + 0.6
while time.time() < end:
    root.update()
    time.sleep(0.02)
subprocess.run(["xdotool", "key", "ctrl+a", "ctrl+c"], check=True)
end = time.time() + 0.6
while time.time() < end:
    root.update()
    time.sleep(0.02)
PY
owner=$!
wait $owner || fail "the other program could not send the keys"

read_selection() {
    python3 - "$1" <<'PY'
import sys, tkinter
root = tkinter.Tk()
root.withdraw()
try:
    print(root.selection_get(selection=sys.argv[1], type="UTF8_STRING"))
except tkinter.TclError as error:
    print("<none: %s>" % error)
PY
}
clipboard=$(read_selection CLIPBOARD)
primary=$(read_selection PRIMARY)
[ "$clipboard" = "ZZTOP" ] || fail "the clipboard holds '$clipboard', not ZZTOP"
[ "$primary" = "ZZTOP" ] || fail "the primary selection holds '$primary', not ZZTOP"
echo "clipboard and primary selection: ZZTOP"
