# SPDX-License-Identifier: GPL-3.0-or-later
# A zone on a desktop of two monitors side by side (xrandr --setmonitor over
# Xvfb's one 2560 × 1024 output, the primary on the left): the overlay shows
# every monitor frozen in its place, and a zone on the right monitor or
# across the seam, dragged on the overlay of -s and of the window, is that
# rectangle of the root window as ImageMagick read it before the overlay
# showed. The root changes under the overlay once it is up: what it shows,
# and the zone, must be the frozen picture.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 2560x1024 wm

xrandr --setmonitor '*LEFT' 1280/338x1024/270+0+0 none
xrandr --setmonitor RIGHT 1280/338x1024/270+1280+0 none
xrandr --listmonitors | grep -q '\*LEFT 1280/338x1024/270+0+0' || fail "no primary screen on the left: $(xrandr --listmonitors)"

pattern=$E2E_TMP/pattern.png
convert -size 2560x1024 -seed 11 plasma:fractal -depth 8 "PNG24:$pattern"
convert "$pattern" -negate "PNG24:$E2E_TMP/negated.png"
show_root() { display -window root "$1" 2>/dev/null || true; } # draws, then exits non-zero
show_root "$pattern"
root=$E2E_TMP/root.png
import -window root "PNG24:$root"
crop() { # picture WxH+X+Y output
  convert "$1" -crop "$2" +repage "PNG24:$3"
}
# The root and an overlay covering it, read again until they show that.
shows() { # WxH+X+Y expected
  import -window root -crop "$1" +repage "PNG24:$E2E_TMP/shown.png" 2>/dev/null \
    && [ "$(compare -metric AE "$E2E_TMP/shown.png" "$2" null: 2>&1)" = 0 ]
}
drag() { # WxH+X+Y: from its top-left corner to its bottom-right one
  local w h x y
  IFS='x+' read -r w h x y <<<"$1"
  xdotool mousemove "$x" "$y" mousedown 1 mousemove $((x + w / 2)) $((y + h / 2)) \
    mousemove $((x + w)) $((y + h)) mouseup 1
}
# Once the overlay is up: the live root changes under it, which it hides.
frozen_shown() { # zone
  show_root "$E2E_TMP/negated.png"
  crop "$root" 400x300+1500+400 "$E2E_TMP/right-part.png"
  until_true -s 10 shows 400x300+1500+400 "$E2E_TMP/right-part.png" \
    || fail "$1: the overlay does not show the right monitor frozen"
}

zones=(300x250+1700+300 500x200+1100+600)

# A region across the seam, on the command line.
"$binary" --no-notify -r 1100,600,500,200 -o "$E2E_TMP/region.png" >/dev/null || fail "-r failed"
crop "$root" 500x200+1100+600 "$E2E_TMP/want-region.png"
same_pixels "$E2E_TMP/region.png" "$E2E_TMP/want-region.png"

# -s: the overlay and the zone dragged on it.
for zone in "${zones[@]}"; do
  show_root "$pattern"
  "$binary" --no-notify -s -o "$E2E_TMP/cli-$zone.png" >/dev/null &
  picker=$!
  E2E_PIDS+=($picker)
  until_true -s 10 eval 'xdotool search --onlyvisible --name "^Ekranix - zone$" >/dev/null' || fail "-s: no overlay"
  frozen_shown "-s $zone"
  drag "$zone"
  wait "$picker" || fail "-s $zone failed"
  crop "$root" "$zone" "$E2E_TMP/want-$zone.png"
  same_pixels "$E2E_TMP/cli-$zone.png" "$E2E_TMP/want-$zone.png"
done

# The window's zone capture ("Capturer une zone à la souris", the toolbar's
# button 87 pixels in).
show_root "$pattern"
"$binary" &
main=$!
E2E_PIDS+=($main)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window"
overlay_up() { # a window of ours, mapped, over the whole desktop
  local id
  for id in $(xdotool search --onlyvisible --pid "$main" 2>/dev/null); do
    xwininfo -id "$id" | grep -q 'geometry 2560x1024+0+0' && return 0
  done
  return 1
}
until_true -s 10 eval 'xwininfo -id "$win" | grep -q IsViewable' || fail "the main window does not show"
for zone in "${zones[@]}"; do
  show_root "$pattern"
  rm -f "$XDG_RUNTIME_DIR"/ekranix/instance-*/ekranixo.bmp
  xdotool mousemove --window "$win" 107 20 click 1
  until_true -s 10 overlay_up || fail "window: no overlay"
  frozen_shown "window $zone"
  drag "$zone"
  file=$(working_file ekranixo.bmp) || fail "window: no zone capture for $zone"
  same_pixels "$file" "$E2E_TMP/want-$zone.png"
  until_true -s 10 eval 'xwininfo -id "$win" | grep -q IsViewable' || fail "the main window does not come back"
done
echo "zone screens: ok"
