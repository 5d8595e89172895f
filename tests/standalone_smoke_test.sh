#!/usr/bin/env bash
# Smoke test of the standalone program: it must start on a virtual X display with no
# audio hardware, show its window titled "Tavro Pelloran", keep running, and quit
# cleanly (exit status 0, settings saved) when asked to.
#
#   standalone_smoke_test.sh <standalone program> [screenshot.xwd]
#
# The optional second argument receives a picture of the virtual screen (XWD format)
# taken while the window is up, for looking at by hand.
set -euo pipefail

program=${1:?usage: $0 <standalone program> [screenshot.xwd]}
screenshot=${2:-}
title="Tavro Pelloran"
start_timeout=20   # seconds until the window must exist
settle_seconds=2   # the program must survive this long with its window up
quit_timeout=15    # seconds to quit once the window is closed

if [ -z "${TAVRO_SMOKE_INNER:-}" ]; then
  [ -x "$program" ] || { echo "FAIL: not an executable: $program"; exit 1; }
  command -v xvfb-run > /dev/null || { echo "FAIL: xvfb-run missing (Debian package xvfb)"; exit 1; }
  command -v xwininfo > /dev/null || { echo "FAIL: xwininfo missing (Debian package x11-utils)"; exit 1; }
  command -v python3 > /dev/null || { echo "FAIL: python3 missing (Debian package python3)"; exit 1; }

  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/fb"

  # A private HOME so the program's settings file never touches the user's; -fbdir
  # makes Xvfb keep its screen in a file, which is the screenshot.
  status=0
  TAVRO_SMOKE_INNER=1 TAVRO_SMOKE_WORK="$work" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -fbdir $work/fb" bash "$0" "$program" "$screenshot" || status=$?
  exit "$status"
fi

# ---- Inside the virtual display --------------------------------------------
# Talks to the X server the way a window manager would, for the two things the test
# needs; Xvfb runs no window manager of its own.
#   x_helper intern       creates the window-manager atoms. JUCE looks them up only if
#                         they exist when it starts; without them its window ignores
#                         WM_DELETE_WINDOW. (-noreset keeps them alive between clients.)
#   x_helper close <id>   sends WM_DELETE_WINDOW to the window: the user's close button.
x_helper() {
  python3 - "$@" << 'PYTHON'
import ctypes, sys

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
atom = lambda name: x11.XInternAtom(display, name, 0)

if sys.argv[1] == "intern":
    for name in (b"WM_PROTOCOLS", b"WM_DELETE_WINDOW", b"WM_TAKE_FOCUS", b"_NET_WM_PING", b"WM_STATE"):
        atom(name)
elif sys.argv[1] == "close":
    window = int(sys.argv[2], 0)
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = atom(b"WM_PROTOCOLS")
    event.xclient.format = 32
    event.xclient.data[0] = atom(b"WM_DELETE_WINDOW")
    event.xclient.data[1] = 0  # CurrentTime
    if x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)) == 0:
        sys.exit("XSendEvent failed")
x11.XFlush(display)
x11.XCloseDisplay(display)
PYTHON
}

log="$TAVRO_SMOKE_WORK/program.log"
x_helper intern || { echo "FAIL: cannot reach the virtual display"; exit 1; }
"$program" > "$log" 2>&1 &
pid=$!

fail() {
  echo "FAIL: $*"
  echo "---- program output ----"
  cat "$log"
  kill -KILL "$pid" 2> /dev/null || true
  exit 1
}

window_id() {
  # Lines look like:  0x200006 "Tavro Pelloran": ("Tavro Pelloran" "Tavro Pelloran")  436x434+425+298  +425+298
  xwininfo -root -tree 2> /dev/null | awk -v t="\"$title\":" 'index($0, t) { print $1; exit }'
}

id=""
for _ in $(seq 1 $((start_timeout * 4))); do
  kill -0 "$pid" 2> /dev/null || fail "the program ended before showing its window"
  id=$(window_id)
  if [ -n "$id" ] && xwininfo -id "$id" | grep -q "Map State: IsViewable"; then
    break
  fi
  id=""
  sleep 0.25
done
[ -n "$id" ] || fail "no viewable window titled \"$title\" within ${start_timeout} s"

geometry=$(xwininfo -id "$id" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
echo "window $id \"$title\" is up, ${geometry}"

sleep "$settle_seconds"
kill -0 "$pid" 2> /dev/null || fail "the program died after showing its window"
[ -n "$(window_id)" ] || fail "the window disappeared"

if [ -n "$screenshot" ]; then
  cp "$TAVRO_SMOKE_WORK/fb/Xvfb_screen0" "$screenshot" && echo "screenshot: $screenshot"
fi

x_helper close "$id" || fail "could not send the close message"
for _ in $(seq 1 $((quit_timeout * 4))); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.25
done
if kill -0 "$pid" 2> /dev/null; then
  fail "still running ${quit_timeout} s after its window was closed"
fi

status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"

settings="$HOME/.config/$title.settings"
[ -f "$settings" ] || fail "no settings file saved on quit ($settings)"
grep -q 'name="filterState"' "$settings" || fail "the settings saved on closing hold no plug-in state"

echo "PASS: started, showed \"$title\", quit with status 0"
