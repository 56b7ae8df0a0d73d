# SPDX-License-Identifier: GPL-3.0-or-later
# The window's captures with two screens side by side, the primary on the
# right: two monitors set with xrandr --setmonitor over Xvfb's 1600 × 600
# output (which stays whole, so the pointer reaches both). The desktop
# capture and the zone overlay (the window's and the command line's) take
# the primary screen where it lies, checked against ImageMagick's reading of
# the root window.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 1600x600 wm

xrandr --setmonitor GAUCHE 800/200x600/150+0+0 screen
xrandr --setmonitor '*DROITE' 800/200x600/150+800+0 none
xrandr --listmonitors | grep -q '\*DROITE 800/200x600/150+800+0' || fail "no primary screen on the right: $(xrandr --listmonitors)"

# A pattern whose left and right halves differ everywhere.
pattern=$E2E_TMP/pattern.png
convert -size 600x1600 gradient:red-blue -rotate 90 \( -size 1600x600 pattern:checkerboard \) -compose multiply -composite \
  -depth 8 "PNG24:$pattern"
display -window root "$pattern" 2>/dev/null || true # draws, then exits non-zero
root=$E2E_TMP/root.png
import -window root "PNG24:$root"
crop() { # WxH+X+Y name: that part of the root
  convert "$root" -crop "$1" +repage "PNG24:$E2E_TMP/$2.png"
  echo "$E2E_TMP/$2.png"
}

"$binary" &
main=$!
E2E_PIDS+=($main)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window"
sleep 0.5

# Desktop: the primary screen, on the right.
click_button "$win" 3
file=$(working_file ekranixo.bmp) || fail "no desktop capture"
sleep 0.5
same_pixels "$file" "$(crop 800x600+800+0 primary)"
rm -f "$file"

# Zone: the overlay shows the frozen primary screen where it lies, and the
# zone dragged on it there is that part of the screen.
sleep 0.5
click_button "$win" 87
until_true -s 10 eval 'xwininfo -root -children | grep -q 1600x600+0+0' || true
sleep 0.5
import -window root -crop 200x150+900+100 +repage "PNG24:$E2E_TMP/overlay.png"
same_pixels "$E2E_TMP/overlay.png" "$(crop 200x150+900+100 zone)"
xdotool mousemove 1100 250 mousedown 1 mousemove 1000 200 mousemove 900 100 mouseup 1
file=$(working_file ekranixo.bmp) || fail "no zone capture"
sleep 0.3
same_pixels "$file" "$E2E_TMP/zone.png"

# The command line's overlay too (-s): the same zone, dragged there, the
# window closed first so the screen is the pattern again.
kill "$main"
wait "$main" 2>/dev/null || true
"$binary" -s -o "$E2E_TMP/cli-zone.png" >/dev/null &
picker=$!
wait_window '^Ekranix - zone$' >/dev/null || fail "-s: no overlay"
sleep 0.5
xdotool mousemove 900 100 mousedown 1 mousemove 1000 200 mousemove 1100 250 mouseup 1
wait "$picker" || fail "-s failed"
same_pixels "$E2E_TMP/cli-zone.png" "$E2E_TMP/zone.png"
echo "window screens: ok"
