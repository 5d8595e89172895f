#!/usr/bin/env bash
# Smoke test of the standalone program: it must start on a virtual X display with no
# audio hardware, show its window titled "Tavro Pelloran" with the editor painted in it
# at its 1280 x 1024 design size, keep running, and quit cleanly (exit status 0,
# settings saved) when asked to.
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
  # makes Xvfb keep its screen in a file, which is the screenshot. The screen has room
  # for the whole window at the editor's design size, so nothing is scaled or cut off.
  status=0
  TAVRO_SMOKE_INNER=1 TAVRO_SMOKE_WORK="$work" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    xvfb-run -a -s "-screen 0 1600x1200x24 -noreset -fbdir $work/fb" bash "$0" "$program" "$screenshot" || status=$?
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

# check_pixels <screen.xwd> <x> <y>: compares pixels of the screenshot with what the
# editor paints, at design coordinates offset by the editor's top-left corner (x, y) on
# the screen. Prints every check; exits non-zero if any pixel is off.
check_pixels() {
  python3 - "$@" << 'PYTHON'
import struct, sys

path, origin_x, origin_y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()

# XWD: a big-endian header of 25 32-bit fields, the rest of header_size is the window
# name, then ncolors 12-byte colour entries, then the rows of pixels.
fields = ("header_size file_version pixmap_format depth width height xoffset byte_order bitmap_unit "
          "bitmap_bit_order bitmap_pad bits_per_pixel bytes_per_line visual_class red_mask green_mask "
          "blue_mask bits_per_rgb colormap_entries ncolors window_width window_height window_x window_y "
          "window_bdrwidth").split()
h = dict(zip(fields, struct.unpack_from(">25I", data, 0)))
if h["file_version"] != 7 or h["pixmap_format"] != 2 or h["bits_per_pixel"] not in (24, 32):
    sys.exit("unexpected XWD layout: %r" % h)
pixels_at = h["header_size"] + 12 * h["ncolors"]
pixel_bytes = h["bits_per_pixel"] // 8
byte_order = "little" if h["byte_order"] == 0 else "big"

def channel(value, mask):
    shift = (mask & -mask).bit_length() - 1
    return (value & mask) >> shift

def rgb(x, y):
    at = pixels_at + y * h["bytes_per_line"] + x * pixel_bytes
    value = int.from_bytes(data[at:at + pixel_bytes], byte_order)
    return tuple(channel(value, h[m]) for m in ("red_mask", "green_mask", "blue_mask"))

# Colours as they land on screen. The section panels (0xe0111715) and the bottom bar
# (0xf0111715) are nearly opaque over the background picture, hence the looser
# tolerance. The picture's wells under them are nearly as dark, so those checks show the
# editor's surface (not the window's own grey fill) where it belongs; the opaque section
# dots and tab underline, which cover the pixels checked, show the painting itself.
panel = (0x11, 0x17, 0x15)
orange = (0xff, 0x8a, 0x2a)   # accentOrange
display = (0x05, 0x0a, 0x09)  # the display's own fill, 0xee050a09
checks = [
    # what, design (x, y), expected colour, tolerance per channel
    ("SNARE BODY panel, left of the BALANCE knob", (30, 300), panel, 6),
    ("SNARE BODY section dot", (22, 110), orange, 3),
    ("OUTPUT panel, right of the MASTER knob", (1250, 230), panel, 6),
    ("OUTPUT section dot", (846, 110), orange, 3),
    ("display: active tab WAVE + MODES, underline row 1", (406, 126), orange, 3),
    ("display: active tab WAVE + MODES, underline row 2", (406, 127), orange, 3),
    ("display: inactive tab SPECTROGRAM, no underline", (573, 126), display, 6),
    ("bottom bar, between the note box and CREDITS", (740, 995), panel, 6),
]

failed = 0
for what, (x, y), expected, tolerance in checks:
    sx, sy = origin_x + x, origin_y + y
    if not (0 <= sx < h["width"] and 0 <= sy < h["height"]):
        sys.exit("design (%d, %d) lies off the screen at (%d, %d)" % (x, y, sx, sy))
    actual = rgb(sx, sy)
    ok = all(abs(a - e) <= tolerance for a, e in zip(actual, expected))
    failed += not ok
    print("  %s  %-52s design (%4d, %4d)  #%02x%02x%02x, expected #%02x%02x%02x +-%d"
          % ("ok  " if ok else "FAIL", what, x, y, *actual, *expected, tolerance))
sys.exit(1 if failed else 0)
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

read -r win_x win_y win_w win_h < <(xwininfo -id "$id" | awk '
  /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
  /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
echo "window $id \"$title\" is up, ${win_w}x${win_h} at (${win_x}, ${win_y})"

sleep "$settle_seconds"
kill -0 "$pid" 2> /dev/null || fail "the program died after showing its window"
[ -n "$(window_id)" ] || fail "the window disappeared"

shot="$TAVRO_SMOKE_WORK/screen.xwd"
cp "$TAVRO_SMOKE_WORK/fb/Xvfb_screen0" "$shot"
if [ -n "$screenshot" ]; then
  cp "$shot" "$screenshot" && echo "screenshot: $screenshot"
fi

# The window is one X window: a frame of equal width on the left, right and bottom,
# and above the editor the title bar with its "Options" button (and, if shown, the
# wrapper's notification strip). So the editor sits bottom-centred in the window.
editor_w=1280
editor_h=1024
frame=$(((win_w - editor_w) / 2))
if [ "$frame" -lt 0 ] || [ "$win_h" -lt $((editor_h + frame)) ]; then
  fail "window ${win_w}x${win_h} is too small to hold the editor at ${editor_w}x${editor_h}"
fi
editor_x=$((win_x + frame))
editor_y=$((win_y + win_h - frame - editor_h))
echo "editor at (${editor_x}, ${editor_y}) on the screen; pixels checked:"
check_pixels "$shot" "$editor_x" "$editor_y" || fail "the editor does not look as painted (pixels above)"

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

echo "PASS: started, showed \"$title\" with its editor painted, quit with status 0"
