# SPDX-License-Identifier: GPL-3.0-or-later
# The window's capture keys under openbox with Debian's default
# configuration, which runs scrot on Print and Alt+Print: those never reach
# the window (a stand-in scrot records that openbox took them), while
# Ctrl+N, Ctrl+Shift+F and Ctrl+Shift+R do, and Shift+Print, which openbox
# leaves alone, still opens the zone overlay. Keys go through the X server
# (XTEST), so the window manager's grabs apply as for a real keyboard.
. "$(dirname "$0")/lib.sh"
binary=$1
rc=/etc/xdg/openbox/rc.xml
command -v openbox >/dev/null || skip "no openbox"
[ -r "$rc" ] || skip "no $rc"
grep -q '<keybind key="Print">' "$rc" && grep -q '<keybind key="A-Print">' "$rc" \
  || skip "$rc does not bind Print and Alt+Print (not Debian's default)"

# openbox reads $rc: no configuration of the user's (HOME is ours) and the
# standard system folder.
unset XDG_CONFIG_DIRS
mkdir -p "$E2E_TMP/bin"
printf '#!/bin/sh\necho scrot "$@" >>"%s/scrot.log"\n' "$E2E_TMP" >"$E2E_TMP/bin/scrot"
chmod +x "$E2E_TMP/bin/scrot"
export PATH=$E2E_TMP/bin:$PATH
size=640x480
start_x $size wm

"$binary" &
E2E_PIDS+=($!)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window"
front() {
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  for _ in $(seq 1 50); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$win" ] && return; sleep 0.1; done
  fail "the main window did not come to the front"
}
overlays() { # how many shown windows cover the screen
  local id n=0
  for id in $(xwininfo -root -children | awk -v g="${size}+0+0" 'index($0, g) { print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && n=$((n + 1))
  done
  echo $n
}
wait_overlay() { # COUNT
  for _ in $(seq 1 100); do [ "$(overlays)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}
cancel_zone() {
  sleep 0.3 # the overlay takes the keyboard once shown
  xdotool key Escape
  wait_overlay 0 || fail "Escape did not close the zone overlay"
}
capture() { # KEY: waits for the picture of the capture it runs, prints its size
  local file
  front
  xdotool key "$1"
  file=$(working_file ekranixo.bmp) || fail "$1 did not capture"
  sleep 0.3 # written whole
  identify -format '%wx%h' "$file"
  rm -f "$file"
}
wait_overlay 0 || fail "a window already covers the screen"
front

# openbox takes Print and Alt+Print.
scrot_runs() { # COUNT: waits until scrot has run that many times
  for _ in $(seq 1 100); do [ "$(wc -l <"$E2E_TMP/scrot.log" 2>/dev/null || echo 0)" = "$1" ] && return; sleep 0.1; done
}
xdotool key Print
scrot_runs 1
xdotool key alt+Print
scrot_runs 2
[ "$(cat "$E2E_TMP/scrot.log" 2>/dev/null)" = "$(printf 'scrot\nscrot -s')" ] \
  || fail "openbox did not run scrot for Print and Alt+Print: $(cat "$E2E_TMP/scrot.log" 2>/dev/null)"

# Ctrl+Shift+R opens the zone overlay; the keys before it in the same
# stream never reached the window: no capture was made.
front
xdotool key ctrl+shift+r
wait_overlay 1 || fail "Ctrl+Shift+R: no zone overlay"
for f in "$XDG_RUNTIME_DIR"/ekranix/instance-*/ekranixo.bmp; do
  [ ! -e "$f" ] || fail "Print or Alt+Print reached the window under openbox"
done
cancel_zone

# Shift+Print, which openbox leaves to programs, still reaches the window.
front
xdotool key shift+Print
wait_overlay 1 || fail "Shift+Print: no zone overlay"
cancel_zone

[ "$(capture ctrl+n)" = "$size" ] || fail "Ctrl+N: not the desktop"
capture ctrl+shift+f >/dev/null
echo "window keys under openbox: ok"
