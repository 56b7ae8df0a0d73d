# SPDX-License-Identifier: GPL-3.0-or-later
# The command line in a real Wayland session: headless sway showing a known
# picture, pipewire and the desktop portal (xdg-desktop-portal with its wlr
# and gtk back ends) on the session's own bus. The capture must equal grim's
# reading of the same screen pixel for pixel, also with DISPLAY naming the
# session's Xwayland (whose X11 root is black), and so must the window's
# desktop capture, the copy read back after the program has quit, a zone
# dragged on the overlay (on Xwayland and on Qt's Wayland plugin) and each
# output of a layout of two, one or both at scale 2, as must zones dragged
# on either output and across the two; with no portal on the
# bus, exit 2 and no file. sway offers screencopy: the program reads the
# screen with grim itself, the portal only without grim; -a takes the
# focused window's frame from sway (as grim -g reads it, at scale 1 and 2),
# and so does the window's active window capture; without sway's socket the
# whole screen, saying so.
. "$(dirname "$0")/wayland_lib.sh"
wl_prepare "$1" 640x480
cc -O -o "$T/bin/wayland-pointer" "$(dirname "$0")/wayland_pointer.c" -l:libwayland-client.so.0 \
  || fail "the virtual pointer did not build"

cat >"$T/session.sh" <<'EOF'
set -u
binary=$T/bin/ekranix
wl_start 640x480

# No portal on the bus: a bus of our own that can start no service.
cat >"$T/bare.conf" <<C
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$T/bare-bus</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
C
dbus-daemon --config-file="$T/bare.conf" --nofork >/dev/null 2>&1 &
until_true -s 5 test -S "$T/bare-bus"
# No grim on PATH: the portal's route.
mkdir "$T/nogrim"
# grim as the program runs it, its arguments written down.
mkdir "$T/spy"
printf '#!/bin/sh\necho "$*" >>"%s/grim-calls"\nexec /usr/bin/grim "$@"\n' "$T" >"$T/spy/grim"
chmod +x "$T/spy/grim"
run() { # name, then the command line: status, standard error kept
  local name=$1 status=0
  shift
  "$@" >"$T/$name.out" 2>"$T/$name.err" || status=$?
  echo "$status" >"$T/$name.status"
}
run noportal env PATH="$T/nogrim" DBUS_SESSION_BUS_ADDRESS="unix:path=$T/bare-bus" "$binary" -f -o "$T/noportal.png"
run noportal-screen env PATH="$T/nogrim" DBUS_SESSION_BUS_ADDRESS="unix:path=$T/bare-bus" "$binary" --screen 0 -o "$T/noportal-screen.png"
mkdir -m 700 "$T/nobus-runtime" # a runtime folder with no bus in it
run nobus env -u DBUS_SESSION_BUS_ADDRESS PATH="$T/nogrim" XDG_RUNTIME_DIR="$T/nobus-runtime" "$binary" -f -o "$T/nobus.png"

wl_start_portals

grim "$T/grim.png"
grim -g "10,20 300x200" "$T/grim-region.png"
run full env PATH="$T/spy:$PATH" "$binary" -f -o "$T/full.png"
run nogrim env PATH="$T/nogrim" "$binary" -f -o "$T/nogrim.png"
run nogrim-region env PATH="$T/nogrim" "$binary" -r 10,20,300,200 -o "$T/nogrim-region.png"
grim -o HEADLESS-1 "$T/grim-output.png"
run screen "$binary" --screen HEADLESS-1 -o "$T/screen.png"
run xwayland env DISPLAY="$xdisplay" "$binary" -f -o "$T/xwayland.png"
run onlyx env -u WAYLAND_DISPLAY XDG_SESSION_TYPE=wayland DISPLAY="$xdisplay" "$binary" -f -o "$T/onlyx.png"
run region "$binary" -r 10,20,300,200 -o "$T/region.png"
run active env -u SWAYSOCK PATH="$T/nogrim" "$binary" -a -p -o "$T/active.png"
# The copy outlives us (wl-copy serves it), and reading our output does not
# wait for it. What wl-copy serves it keeps in the runtime folder, which the
# session's end removes, never in /tmp.
touch "$T/before-clip"
printed=$(timeout 20 "$binary" -f -c -o "$T/clip-file.png" 2>"$T/clip.err"); echo "$?" >"$T/clip.status"
echo "$printed" >"$T/clip.out"
timeout 10 wl-paste --type image/png >"$T/clip.png" 2>>"$T/clip.err"
find /tmp -maxdepth 1 -name 'wl-copy-buffer-*' -newer "$T/before-clip" >"$T/clip-in-tmp"
ls "$XDG_RUNTIME_DIR/ekranix/clipboard" >"$T/clip-in-runtime" 2>&1 || true
# Replaced, wl-copy's server ends and removes its buffer file.
wl-copy --clear
until_true -s 5 eval '[ -z "$(ls -A "$XDG_RUNTIME_DIR/ekranix/clipboard")" ]' || echo kept >"$T/clip-kept"
ls -la /tmp/out.png >"$T/leftover" 2>/dev/null || true

# A zone dragged on the overlay of -s (on Xwayland, for xdotool's pointer).
grim -g "50,60 200x100" "$T/grim-zone.png"
QT_QPA_PLATFORM=xcb DISPLAY=$xdisplay "$binary" -s -o "$T/zone.png" >"$T/zone.out" 2>"$T/zone.err" &
zone=$!
until_true -s 10 eval 'id=$(DISPLAY=$xdisplay xdotool search --onlyvisible --pid "$zone" 2>/dev/null | head -1) && [ -n "$id" ]'
sleep 0.5
DISPLAY=$xdisplay xdotool mousemove 50 60 mousedown 1 mousemove 150 110 mousemove 250 160 mouseup 1
until_true -s 10 gone "$zone"
kill "$zone" 2>/dev/null
wait "$zone"; echo "$?" >"$T/zone.status"

# The window's desktop capture, the window on Xwayland (Qt's X11 plugin) so
# that xdotool can click its desktop button: sway's own pointer reaches no
# Wayland client without an input device. Its screen must still be the
# portal's, not the black X11 root.
QT_QPA_PLATFORM=xcb DISPLAY=$xdisplay XDG_CONFIG_HOME=$T/window-config "$binary" >"$T/window.out" 2>"$T/window.err" &
window=$!
until_true -s 10 eval 'id=$(DISPLAY=$xdisplay xdotool search --onlyvisible --pid "$window" --name Ekranix 2>/dev/null | head -1) && [ -n "$id" ]'
# Floating, so that tiling does not resize it under the pointer.
swaymsg "[pid=$window] floating enable, move absolute position 0 0" >/dev/null
# A click may come before the window takes pointer events: clicked again
# until the capture's working file appears.
for _ in $(seq 10); do
  sleep 0.5
  DISPLAY=$xdisplay xdotool mousemove --window "$id" 24 21 click 1
  until_true -s 2 eval 'grab=$(find "$XDG_RUNTIME_DIR/ekranix" -path "*/instance-*/ekranixo.bmp" -size +0 2>/dev/null | head -1) && [ -n "$grab" ]'
  [ -n "$grab" ] && sleep 0.2 && cp "$grab" "$T/window.bmp" && break
done
# Its copy outlives it: copied, the window closed by the compositor, the
# picture read back.
DISPLAY=$xdisplay xdotool mousemove --window "$id" 192 21 click 1
sleep 0.5
swaymsg "[pid=$window] kill" >/dev/null
until_true -s 5 gone "$window"
kill "$window" 2>/dev/null
wait "$window" 2>/dev/null
timeout 10 wl-paste --type image/png >"$T/window-clip.png" 2>"$T/window-clip.err"
wl-copy --clear

# On Qt's Wayland plugin the overlay lies exactly over the screen, the
# frozen picture one to one (a tiled window would be framed and shifted).
"$binary" -s -o "$T/overlay-zone.png" >/dev/null 2>&1 &
zone=$!
until_true -s 10 eval 'swaymsg -t get_tree 2>/dev/null | grep -q "\"pid\": $zone,"'
sleep 1
grim "$T/overlay.png"
kill "$zone"; wait "$zone" 2>/dev/null

# And a zone dragged on it is grim's crop: the pointer, a virtual pointer
# device of the compositor's, is there before the program starts (Qt takes
# the seat's pointer when it connects), its cursor out of the zone.
# drag PID W H X1 Y1 X2 Y2: the left button dragged by that pointer (fd 3)
# on a W x H layout until the program ends. sway's tree shows a window full
# screen as soon as it asks to be, but sway sends it the pointer only once
# it has put it on the screen: a press before goes to the desktop beneath,
# which the frozen picture looks just like, and the program rightly waits
# for a drag of its own. So the drag is made again, five times at most.
drag() {
  local pid=$1 w=$2 h=$3
  for _ in 1 2 3 4 5; do
    printf '%s\n' "move $4 $5 $w $h" press "move $(($4 + ($6 - $4) / 2)) $(($5 + ($7 - $5) / 2)) $w $h" \
      "move $6 $7 $w $h" release >&3
    until_true -s 3 gone "$pid" && return 0
  done
  return 1
}
mkfifo "$T/pointer.fifo"
"$T/bin/wayland-pointer" <"$T/pointer.fifo" >"$T/pointer.out" 2>"$T/pointer.err" &
pointer=$!
exec 3>"$T/pointer.fifo"
until_true -s 5 test -s "$T/pointer.out"
echo "move 620 470 640 480" >&3
# The pointer where it is asked for, drawn by grim as grim draws it.
sleep 0.5
grim -c "$T/grim-pointer.png"
run pointer env PATH="$T/spy:$PATH" "$binary" -f -p -o "$T/pointer.png"
"$binary" -s -o "$T/native-zone.png" >"$T/native-zone.out" 2>"$T/native-zone.err" &
zone=$!
until_true -s 10 eval 'swaymsg -t get_tree 2>/dev/null | grep -q "\"pid\": $zone,"'
drag "$zone" 640 480 50 60 250 160
exec 3>&-
kill "$zone" 2>/dev/null
wait "$zone"; echo "$?" >"$T/native-zone.status"
wait "$pointer"

# The active window: an X11 window on Xwayland, floating at a known place
# with the focus; its frame (sway's rectangle and the title bar above it)
# read by grim, at scale 1 and 2.
settle() { # until the screen shows the same picture twice running
  until_still 50 0.1 "$T/settle.png" grim
}
DISPLAY=$xdisplay xmessage -geometry 200x100 "Ekranix" >/dev/null 2>&1 &
message=$!
until_true -s 10 eval 'swaymsg -t get_tree 2>/dev/null | grep -q "\"class\": \"Xmessage\""'
swaymsg '[class="Xmessage"] floating enable, move absolute position 100 80, focus' >/dev/null
active_window() { # phase
  settle
  swaymsg -t get_tree | jq -r '.. | objects | select(.focused == true)
    | "\(.rect.x),\(.rect.y - .deco_rect.height) \(.rect.width)x\(.rect.height + .deco_rect.height)"' >"$T/frame-$1"
  grim -g "$(cat "$T/frame-$1")" "$T/grim-window-$1.png"
  run "window-$1" "$binary" -a -o "$T/window-$1.png"
}
active_window 1
# The window's "Capturer une fenêtre active": the window hides itself, the
# focus goes back to the message, whose frame is captured.
touch "$T/active-mark"
QT_QPA_PLATFORM=xcb DISPLAY=$xdisplay XDG_CONFIG_HOME=$T/window-config "$binary" >"$T/gui-active.out" 2>"$T/gui-active.err" &
window=$!
until_true -s 10 eval 'id=$(DISPLAY=$xdisplay xdotool search --onlyvisible --pid "$window" --name Ekranix 2>/dev/null | head -1) && [ -n "$id" ]'
swaymsg "[pid=$window] floating enable, move absolute position 300 200" >/dev/null
for _ in $(seq 10); do
  sleep 0.5
  DISPLAY=$xdisplay xdotool mousemove --window "$id" 66 21 click 1
  until_true -s 2 eval 'grab=$(find "$XDG_RUNTIME_DIR/ekranix" -path "*/instance-*/ekranixo.bmp" -newer "$T/active-mark" -size +0 2>/dev/null | head -1) && [ -n "$grab" ]'
  [ -n "$grab" ] && sleep 0.2 && cp "$grab" "$T/gui-active.bmp" && break
done
swaymsg "[pid=$window] kill" >/dev/null
until_true -s 5 gone "$window"
kill "$window" 2>/dev/null
wait "$window" 2>/dev/null
swaymsg '[class="Xmessage"] focus' >/dev/null
swaymsg output HEADLESS-1 scale 2 >/dev/null
active_window 2
swaymsg output HEADLESS-1 scale 1 >/dev/null
settle
grim "$T/grim-message.png"
run nosway env -u SWAYSOCK "$binary" -a -o "$T/nosway.png"
kill "$message"
wait "$message" 2>/dev/null
settle

# Two outputs: the second at scale 2, right of the first and lower; then
# both at scale 2, the primary (the first) right of the other. The portal's
# picture shows the layout at the finest scale: each part must be grim's.
swaymsg create_output >/dev/null
screens() { # phase
  local p=$1
  # The new layout is drawn once swaybg has drawn each output again: the
  # same picture twice running.
  until_still 50 0.1 "$T/grim-$p.png" grim
  # Where the scales differ, grim's picture has a coarser output's edge
  # partly transparent: its PPM gives those pixels over black, as ours.
  grim -t ppm "$T/grim-$p.ppm"
  "$binary" --list-screens >"$T/list-$p.out" 2>"$T/list-$p.err"
  grim -o HEADLESS-1 "$T/grim-$p-1.png"
  grim -o HEADLESS-2 "$T/grim-$p-2.png"
  run "f-$p" "$binary" -f -o "$T/f-$p.png"
  run "all-$p" "$binary" --all-screens -o "$T/all-$p.png"
  run "name-$p" "$binary" --screen HEADLESS-2 -o "$T/name-$p.png"
  run "number-$p" "$binary" --screen 0 -o "$T/number-$p.png"
}
# A zone dragged on the overlay, one window per output: a pointer device
# for it, there before each program starts.
mkfifo "$T/drag.fifo"
"$T/bin/wayland-pointer" <"$T/drag.fifo" >"$T/drag.out" 2>"$T/drag.err" &
dragger=$!
exec 3>"$T/drag.fifo"
until_true -s 5 test -s "$T/drag.out"
zone() { # name, the layout's logical W H, from X Y to X Y on it
  "$binary" -s -o "$T/zone-$1.png" >"$T/zone-$1.out" 2>"$T/zone-$1.err" &
  local pid=$!
  # Once both windows are full screen: a window sway shows first in a
  # tile would take the press on its title bar.
  until_true -s 10 eval '[ "$(swaymsg -t get_tree 2>/dev/null \
    | jq "[.. | objects | select(.pid == $pid and .fullscreen_mode == 1)] | length")" = 2 ]'
  drag "$pid" "$2" "$3" "$4" "$5" "$6" "$7"
  kill "$pid" 2>/dev/null
  wait "$pid"; echo "$?" >"$T/zone-$1.status"
}
swaymsg output HEADLESS-1 pos 0 0 >/dev/null
swaymsg output HEADLESS-2 mode 400x300 pos 640 100 scale 2 >/dev/null
# The compositor draws the pointer into every picture: out of the zones.
echo "move 5 470 840 480" >&3
screens mixed
# On the output at scale 2, on the one at scale 1, and from the one to the other.
zone mixed-fine 840 480 660 120 760 200
zone mixed-coarse 840 480 50 60 250 160
zone mixed-seam 840 480 600 200 700 220
swaymsg output HEADLESS-1 scale 2 pos 200 50 >/dev/null
swaymsg output HEADLESS-2 pos 0 0 >/dev/null
screens double
# On the output that is not the primary, and from it to the primary.
zone double-other 520 290 20 20 120 90
zone double-seam 520 290 150 100 300 200
exec 3>&-
wait "$dragger"
EOF

wl_run session.sh

same() { # picture, reference
  [ -f "$1" ] || fail "no file $1"
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$diff" = 0 ] || fail "$(basename "$1") differs from $(basename "$2") in $diff pixels"
}
status() { [ "$(cat "$T/$1.status")" = "$2" ] || fail "$1: status $(cat "$T/$1.status"), expected $2 ($(cat "$T/$1.err"))"; }

grep -q . "$T/grim.png" || fail "grim read nothing: $(tail -3 "$T/sway.log")"
# The screen shows the picture, so equal captures are not both black.
same "$T/grim.png" "$T/bg.png"

for case in full xwayland onlyx region active clip zone nogrim nogrim-region screen pointer window-1 window-2 nosway; do
  status $case 0
done
same "$T/full.png" "$T/grim.png"
same "$T/xwayland.png" "$T/grim.png"
same "$T/onlyx.png" "$T/grim.png"
same "$T/region.png" "$T/grim-region.png"
same "$T/nogrim.png" "$T/grim.png"
same "$T/nogrim-region.png" "$T/grim-region.png"
same "$T/screen.png" "$T/grim-output.png"
# The pointer is in the picture, and only when asked for.
same "$T/pointer.png" "$T/grim-pointer.png"
! cmp -s "$T/grim-pointer.png" "$T/grim.png" || fail "grim -c drew no pointer: -p is not tested"
[ "$(cat "$T/grim-calls")" = "$(printf -- '-t ppm -\n-t ppm -c -')" ] || fail "grim was run as: $(cat "$T/grim-calls")"
for s in 1 2; do
  same "$T/window-$s.png" "$T/grim-window-$s.png"
  [ ! -s "$T/window-$s.err" ] || fail "-a at scale $s: unexpected message $(cat "$T/window-$s.err")"
done
same "$T/gui-active.bmp" "$T/grim-window-1.png"
[ "$(cat "$T/frame-1")" = "100,80 204x127" ] || fail "the test window's frame is $(cat "$T/frame-1")"
same "$T/nosway.png" "$T/grim-message.png"
grep -q "fenêtre est active" "$T/nosway.err" || fail "-a without sway: no word about the active window: $(cat "$T/nosway.err")"
same "$T/active.png" "$T/grim.png"
same "$T/clip.png" "$T/grim.png"
[ ! -s "$T/clip-in-tmp" ] || fail "-c left wl-copy's buffer in /tmp: $(cat "$T/clip-in-tmp")"
grep -q '^wl-copy-buffer-' "$T/clip-in-runtime" || fail "no wl-copy buffer in the runtime folder: $(cat "$T/clip-in-runtime")"
[ ! -e "$T/clip-kept" ] || fail "the replaced copy's buffer stayed in the runtime folder"
same "$T/zone.png" "$T/grim-zone.png"
same "$T/overlay.png" "$T/grim.png"
status native-zone 0
same "$T/native-zone.png" "$T/grim-zone.png"
[ "$(cat "$T/clip.out")" = "$T/clip-file.png" ] || fail "-c -o: printed $(cat "$T/clip.out")"
grep -q "fenêtre est active" "$T/active.err" || fail "-a: no word about the active window: $(cat "$T/active.err")"
grep -q "pointeur" "$T/active.err" || fail "-p: no word about the pointer: $(cat "$T/active.err")"
same "$T/window.bmp" "$T/grim.png"
same "$T/window-clip.png" "$T/grim.png"
[ ! -s "$T/full.err" ] || fail "-f: unexpected message $(cat "$T/full.err")"
# The portal's file, made for us in /tmp, does not stay there.
[ ! -s "$T/leftover" ] || fail "the portal's file was left behind: $(cat "$T/leftover")"

# The primary output at the picture's scale is grim's reading of it; at a
# coarser scale than the picture, its part of grim's whole picture.
convert "$T/grim-mixed.ppm" -crop 1280x960+0+0 +repage "PNG24:$T/grim-mixed-1.png"
[ "$(cat "$T/list-mixed.out")" = "$(printf '0 HEADLESS-1 1280x960+0+0 principal\n1 HEADLESS-2 400x300+1280+200')" ] \
  || fail "--list-screens printed: $(cat "$T/list-mixed.out" "$T/list-mixed.err")"
[ "$(cat "$T/list-double.out")" = "$(printf '0 HEADLESS-1 640x480+400+100 principal\n1 HEADLESS-2 400x300+0+0')" ] \
  || fail "--list-screens printed: $(cat "$T/list-double.out" "$T/list-double.err")"
for p in mixed double; do
  for case in f all name number; do
    status "$case-$p" 0
  done
  same "$T/f-$p.png" "$T/grim-$p-1.png"
  same "$T/number-$p.png" "$T/grim-$p-1.png"
  same "$T/name-$p.png" "$T/grim-$p-2.png"
  same "$T/all-$p.png" "$T/grim-$p.ppm"
done

# Zones on two outputs: grim's whole picture cut where they lie; on the
# output at the coarser scale, in its own device pixels (the mean of the
# picture's enlarged pixels over each).
zone_is() { # name, then what ImageMagick makes of grim's picture
  local name=$1 diff
  shift
  status "zone-$name" 0
  convert "$@" "PNG24:$T/want-$name.png"
  diff=$(compare -metric AE -fuzz 2% "$T/zone-$name.png" "$T/want-$name.png" null: 2>&1) || true
  [ "$diff" = 0 ] || fail "zone $name differs from grim's picture in $diff pixels"
}
zone_is mixed-fine "$T/grim-mixed.ppm" -crop 200x160+1320+240 +repage
zone_is mixed-coarse "$T/grim-mixed.ppm" -crop 400x200+100+120 +repage -scale 50%
zone_is mixed-seam "$T/grim-mixed.ppm" -crop 200x40+1200+400 +repage
zone_is double-other "$T/grim-double.ppm" -crop 200x140+40+40 +repage
zone_is double-seam "$T/grim-double.ppm" -crop 300x200+300+200 +repage
for name in mixed-fine mixed-seam double-other double-seam; do # exactly grim's pixels there
  same "$T/zone-$name.png" "$T/want-$name.png"
done

for case in noportal noportal-screen nobus; do
  status $case 2
  [ ! -e "$T/$case.png" ] || fail "$case: a file was written"
  lines=$(grep -c '' "$T/$case.err") || true
  [ "$lines" = 1 ] || fail "$case: $lines lines: $(cat -A "$T/$case.err")"
  grep -q "portail" "$T/$case.err" || fail "$case: the message does not name the portal: $(cat "$T/$case.err")"
done
echo "OK"
