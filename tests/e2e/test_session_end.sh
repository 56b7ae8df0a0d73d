# SPDX-License-Identifier: GPL-3.0-or-later
# The program ends cleanly however the session ends: the X server going away
# (logout, server death), SIGTERM, SIGHUP or SIGINT, or its main window closed
# while the settings window is open. No crash, no hang, no message box, the
# working files gone, and the settings file not written by the end itself.
. "$(dirname "$0")/lib.sh"
binary=$1

# Stops the servers of the previous round (and whatever is left of it).
stop_all() {
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${E2E_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  E2E_PIDS=()
}

working_files() { find "$XDG_RUNTIME_DIR" -name 'ekranix*.bmp' 2>/dev/null; }

# Starts the program on a fresh server (after the command prefix given,
# if any), makes it write a working file.
start_program() {
  rm -f "$E2E_TMP/displayfd"
  start_x 800x600 wm
  xserver=${E2E_PIDS[-2]}
  "$@" "$binary" 2>"$E2E_TMP/err.txt" &
  app=$!
  E2E_PIDS+=($app)
  win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window"
  sleep 0.3
  click_button "$win" 3 # "Capturer le bureau"
  until_true -s 10 eval '[ -n "$(working_files)" ]' || fail "no working file written"
  sleep 0.3
}

# Waits for the program's end; its exit status in $status.
wait_end() {
  if ! until_true -s 10 gone "$app"; then
    kill -KILL "$app"
    fail "$1: still running"
  fi
  status=0
  wait "$app" || status=$?
}

for end in xserver TERM HUP INT; do
  start_program
  if [ "$end" = xserver ]; then
    kill -KILL "$xserver"
  else
    kill -"$end" "$app"
  fi
  wait_end "$end"
  # Killed by a signal (segfault, abort) shows as 128 + its number.
  [ "$status" -lt 128 ] || fail "$end: ended by signal $((status - 128))"
  [ -z "$(working_files)" ] || fail "$end: working files left: $(working_files)"
  [ "$end" = xserver ] || [ "$status" = 0 ] || fail "$end: exit status $status"
  stop_all
done

# The main window closed while the settings window is open, with the
# automatic saving ticked and no folder chosen: the end of the program is
# not a close of the settings window (nothing written, nothing refused).
start_program
click_button "$win" 339 # "Réglages"
settings=$(wait_window '^Configuration$') || fail "no settings window"
sleep 0.5
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
wait_end settings
[ "$status" = 0 ] || fail "settings: exit status $status"
[ ! -e "$XDG_CONFIG_HOME/ekranix/Ekranix.ini" ] || fail "settings: the end wrote the settings file"
[ -z "$(working_files)" ] || fail "settings: working files left"

# A save by the dialog in progress when the X server goes: Qt ends the
# program from inside its event loop, and the file must still end whole.
# A preloaded writev holds the save's data (files in the chosen folder
# only) until the test lets it go, so the server dies mid-save every time.
file_shims
saves=$E2E_TMP/saves
mkdir "$saves"
start_program env EKX_HOLD_DIR="$saves" LD_PRELOAD="$SHIMS"
win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window after the capture"
xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+shift+s
dialog=$(wait_window "Enregistrer la capture d'écran") || fail "save: no save dialog"
sleep 0.5
xdotool windowactivate --sync "$dialog" key --clearmodifiers ctrl+a type "$saves/whole.png"
xdotool key --clearmodifiers Return
until_true -s 10 test -e "$saves.held" || fail "save: the file was never written ($(cat "$E2E_TMP/err.txt"))"
kill -KILL "$xserver"
sleep 1 # Qt has seen its connection break by now
touch "$saves.go"
wait_end "save"
[ -f "$saves/whole.png" ] || fail "save: no file after the X server went ($(cat "$E2E_TMP/err.txt"))"
pngcheck -q "$saves/whole.png" >/dev/null || fail "save: whole.png is not a complete PNG"
[ "$(ls -A "$saves")" = whole.png ] || fail "save: other files left: $(ls -A "$saves")"
[ -z "$(working_files)" ] || fail "save: working files left"
stop_all
echo "session end: ok"
