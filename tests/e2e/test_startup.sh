# SPDX-License-Identifier: GPL-3.0-or-later
# The real program starts with its main window laid out, stays on top, and
# removes its working files when it is closed, and nothing else.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 1280x1024 wm

"$binary" &
app=$!
E2E_PIDS+=($app)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window"
sleep 0.5

geometry=$(xwininfo -id "$win")
echo "$geometry" | grep -q 'Width: 434' || fail "client width: $geometry"
echo "$geometry" | grep -q 'Height: 396' || fail "client height: $geometry"
xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "not on top"
# Centred on the screen.
x=$(echo "$geometry" | sed -n 's/.*Absolute upper-left X: *//p')
[ "$x" -gt 350 ] && [ "$x" -lt 500 ] || fail "not centred: x=$x"

work=$XDG_RUNTIME_DIR/ekranix
[ -d "$work" ] || mkdir -m 700 "$work"
touch "$work/notes.txt"
click_button "$win" 3 # the desktop
working_file ekranixo.bmp >/dev/null || fail "no capture"
sleep 0.5
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
until_true -s 5 gone "$app" || fail "still running after close"
[ -z "$(ls -d "$work"/instance-* 2>/dev/null)" ] || fail "working files left behind: $(ls -R "$work")"
[ -e "$work/notes.txt" ] || fail "deleted a file that is not ours"
echo "startup: ok"
