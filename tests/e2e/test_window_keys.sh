# SPDX-License-Identifier: GPL-3.0-or-later
# The window's capture keys under openbox with Debian's default
# configuration, which runs scrot on Print and Alt+Print: those never reach
# the window (a stand-in scrot records that openbox took them), while
# Ctrl+N, Ctrl+Shift+F and Ctrl+Shift+R do, and Shift+Print, which openbox
# leaves alone, still opens the zone overlay. Keys go through the X server
# (XTEST), so the window manager's grabs apply as for a real keyboard.
# Then the README's openbox bindings run the command line's captures.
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
# No session bus: the captures started by openbox show no notification
# (and start no notification server).
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$E2E_TMP/bin"
printf '#!/bin/sh\necho scrot "$@" >>"%s/scrot.log"\n' "$E2E_TMP" >"$E2E_TMP/bin/scrot"
chmod +x "$E2E_TMP/bin/scrot"
export PATH=$E2E_TMP/bin:$PATH
size=640x480
start_x $size wm

# A small window that becomes the active one once Ekranix hides itself to
# capture: the active window capture takes it, not the desktop.
xmessage -geometry 200x100+20+300 -name petite petite 2>/dev/null &
E2E_PIDS+=($!)
wait_window petite >/dev/null || fail "no xmessage window"
"$binary" &
E2E_PIDS+=($!)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window"
front() {
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  until_true -s 5 eval '[ "$(xdotool getactivewindow 2>/dev/null)" = "$win" ]' || fail "the main window did not come to the front"
}
overlays() { # how many shown windows cover the screen
  local id n=0
  for id in $(xwininfo -root -children | awk -v g="${size}+0+0" 'index($0, g) { print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && n=$((n + 1))
  done
  echo $n
}
wait_overlay() { # COUNT
  local count=$1
  until_true -s 10 eval '[ "$(overlays)" = "$count" ]'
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
  local count=$1
  until_true -s 10 eval '[ "$(cat "$E2E_TMP/scrot.log" 2>/dev/null | wc -l)" = "$count" ]' || true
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
shot=$(capture ctrl+shift+f)
[ "$shot" != "$size" ] || fail "Ctrl+Shift+F: the desktop, not the active window"
echo "active window: $shot"
echo "window keys under openbox: ok"

# The README's openbox bindings: Print, Alt+Print and Shift+Print run the
# command line's captures, which write to the Pictures folder.
ln -s "$(realpath "$binary")" "$E2E_TMP/bin/ekranix"
mkdir -p "$XDG_CONFIG_HOME/openbox"
user_rc=$XDG_CONFIG_HOME/openbox/rc.xml
sed -e 's|<command>scrot</command>|<command>ekranix -f</command>|' \
  -e 's|<command>scrot -s</command>|<command>ekranix -a</command>|' \
  -e 's|</keyboard>|<keybind key="S-Print"><action name="Execute"><command>ekranix -s</command></action></keybind></keyboard>|' \
  "$rc" >"$user_rc"
# And a key of the test's own, to know when openbox has taken its keys.
sed -i "s|</keyboard>|<keybind key=\"W-F12\"><action name=\"Execute\"><command>touch $E2E_TMP/keys-ready</command></action></keybind></keyboard>|" \
  "$user_rc"
# A new openbox replaces the running one and reads it; ready once it has
# announced itself in place of the old one.
# A new openbox replaces the running one (started by start_x, after Xvfb)
# and reads it; ready once the old one has gone, keys and all, and the new
# one has announced itself.
old_wm=${E2E_PIDS[1]}
old_check=$(xprop -root _NET_SUPPORTING_WM_CHECK)
openbox --replace >"$E2E_TMP/openbox.log" 2>&1 &
E2E_PIDS+=($!)
until_true -s 10 eval 'gone "$old_wm" && [ "$(xprop -root _NET_SUPPORTING_WM_CHECK)" != "$old_check" ] && wm_ready' \
  || fail "openbox did not restart with $user_rc"
for _ in $(seq 1 50); do
  xdotool key super+F12
  sleep 0.2
  [ -e "$E2E_TMP/keys-ready" ] && break
done
[ -e "$E2E_TMP/keys-ready" ] || fail "openbox did not take the keys of $user_rc"
pictures() { # COUNT: waits for that many captures in the Pictures folder
  local count=$1
  until_true -s 10 eval '[ "$(find "$HOME/Pictures" -name "Capture_*.png" 2>/dev/null | wc -l)" = "$count" ]' && return 0
  fail "$1 captures expected in Pictures: $(ls "$HOME/Pictures" 2>&1); scrot: $(cat "$E2E_TMP/scrot.log"); openbox: $(cat "$E2E_TMP/openbox.log")"
}
xdotool key Print
pictures 1
xdotool key alt+Print
pictures 2
xdotool key shift+Print
wait_window '^Ekranix - zone$' >/dev/null || fail "Shift+Print: no zone overlay"
sleep 0.5
xdotool mousemove 100 100 mousedown 1 mousemove 200 150 mousemove 300 200 mouseup 1
pictures 3
[ "$(cat "$E2E_TMP/scrot.log")" = "$(printf 'scrot\nscrot -s')" ] || fail "scrot ran again"
echo "openbox bindings of the README: ok"
