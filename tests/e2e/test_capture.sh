# SPDX-License-Identifier: GPL-3.0-or-later
# Captures with the real program under a real window manager, checked with
# ImageMagick as the independent reader: the desktop holds no pixel of our
# window, the window command takes the focused window with its frame, and a
# zone dragged on the overlay is exactly that part of the screen.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 1024x768 wm

# A known pattern as the desktop background.
pattern=$E2E_TMP/pattern.png
convert -size 1024x768 gradient:red-blue \( -size 1024x768 pattern:checkerboard \) -compose multiply -composite -depth 8 "PNG24:$pattern"
display -window root "$pattern" 2>/dev/null || true # draws, then exits non-zero

"$binary" &
E2E_PIDS+=($!)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window"
sleep 0.5

same_pixels() { # file expected
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$diff" = 0 ] || { cp "$1" /tmp/e2e-got.bmp; cp "$2" /tmp/e2e-want.png; fail "$1 differs from $2 in $diff pixels"; }
}

# Desktop: the whole screen, exactly the background.
click_button "$win" 3
file=$(working_file ekranixo.bmp) || fail "no desktop capture"
sleep 0.5
same_pixels "$file" "$pattern"
rm -f "$file"

# Window: a focused window of known geometry, frame included.
xmessage -geometry 300x120+200+150 "fenêtre de test" &
message=$!
E2E_PIDS+=($message)
target=$(wait_window '^xmessage$') || fail "no test window"
sleep 0.5
# Our window away from the target, so the reference shot sees all of it.
xdotool windowsize --sync "$win" 434 300 windowmove --sync "$win" 560 420
sleep 0.3
extents=$(xprop -id "$target" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
read -r l r t b <<<"$extents"
eval "$(xwininfo -id "$target" | awk -F: '{gsub(/ /, "", $2)} /Absolute upper-left X/{print "wx="$2} /Absolute upper-left Y/{print "wy="$2} /Width/{print "ww="$2} /Height/{print "wh="$2}')"
expected=$E2E_TMP/window.png
import -window root -crop "$((ww + l + r))x$((wh + t + b))+$((wx - l))+$((wy - t))" +repage "$expected"
xdotool windowactivate --sync "$target"
xdotool windowactivate --sync "$win"
click_button "$win" 45
file=$(working_file ekranixo.bmp) || fail "no window capture"
sleep 0.5
same_pixels "$file" "$expected"
kill "$message"
until_true -s 5 eval '! xdotool search --name "^xmessage$" >/dev/null 2>&1' || true
rm -f "$file"
sleep 0.5

# Zone: dragged on the frozen screen.
xdotool windowactivate --sync "$win" 2>/dev/null || true
click_button "$win" 87
# The overlay is up when a window covers the whole screen.
until_true -s 10 eval 'xwininfo -root -children | grep -q 1024x768+0+0' || true
sleep 0.3
xdotool mousemove 300 250 mousedown 1 mousemove 200 200 mousemove 120 100 mouseup 1
file=$(working_file ekranixo.bmp) || fail "no zone capture"
sleep 0.3
convert "$pattern" -crop 180x150+120+100 +repage "$E2E_TMP/zone.png"
same_pixels "$file" "$E2E_TMP/zone.png"
echo "capture: ok"
