# SPDX-License-Identifier: GPL-3.0-or-later
# The notification against a real notification server, dunst, on a private
# bus: no capture pictures the notification of the one before; several
# captures, ten of them in two seconds too, leave one helper, from "/",
# which opens the file the default action names, bytes as they are; it
# ends once the notifications are closed, when the server leaves the bus,
# and when the bus ends.
. "$(dirname "$0")/lib.sh"
binary=$1
command -v dunst >/dev/null && command -v dunstctl >/dev/null || skip "dunst is not installed"
start_x 640x480

private_bus

fake_opener

helpers() { running_copies "$binary"; }
count() { [ "$(helpers | wc -l)" = "$1" ]; }
displayed() { [ "$(dunstctl count displayed 2>/dev/null)" = "$1" ]; }

# Notifications that stay until acted on, all shown at once, all kept in
# the history once closed.
mkdir -p "$XDG_CONFIG_HOME/dunst"
cat >"$E2E_TMP/dunstrc" <<'RC'
[global]
    notification_limit = 0
    history_length = 100
    sort = no
[urgency_low]
    timeout = 0
[urgency_normal]
    timeout = 0
[urgency_critical]
    timeout = 0
RC
dunst_pid=
start_dunst() {
  dunst -config "$E2E_TMP/dunstrc" >"$E2E_TMP/dunst.log" 2>&1 &
  dunst_pid=$!
  E2E_PIDS+=($dunst_pid)
  until_true owned org.freedesktop.Notifications || fail "dunst did not start: $(cat "$E2E_TMP/dunst.log")"
}
start_dunst

# Ten captures a second apart of a still screen are all the first one,
# though each leaves its notification on the screen: the next capture has
# it closed before it reads the screen.
for n in $(seq 10); do
  "$binary" -f -o "$E2E_TMP/still$n.png" >/dev/null || fail "still $n: status $?"
  until_true displayed 1 || fail "still $n: dunst shows $(dunstctl count displayed) notifications"
  sleep 1
done
import -window root "$E2E_TMP/shown.png"
shown=$(compare -metric AE "$E2E_TMP/shown.png" "$E2E_TMP/still1.png" null: 2>&1) || true
[ "$shown" != 0 ] || fail "no notification on the screen: nothing was tested"
for n in $(seq 2 10); do same_pixels "$E2E_TMP/still$n.png" "$E2E_TMP/still1.png"; done
dunstctl close-all
until_true count 0 || fail "still running once every notification was closed: $(helpers)"

# Each capture shows its own notification alone; one helper answers.
names=("$E2E_TMP/un.png" "$E2E_TMP/trois.jpg" "$E2E_TMP/caf"$'\xe9'".png")
for f in "${names[@]}"; do
  (cd "$E2E_TMP" && "$binary" -r 0,0,64,48 -o "./${f##*/}" >/dev/null) || fail "capture ${f##*/}: status $?"
  until_true displayed 1 || fail "${f##*/}: dunst shows $(dunstctl count displayed) notifications"
done
until_true count 1 || fail "three captures left these running: $(helpers)"
helper=$(helpers)
[ "$(readlink "/proc/$helper/cwd")" = / ] || fail "the helper waits in $(readlink "/proc/$helper/cwd")"

# The default action of the one shown: that file, byte for byte.
dunstctl action 0
until_true test -s "$E2E_TMP/opened" || fail "the default action opened nothing"
[ "$(cat "$E2E_TMP/opened")" = "${names[2]}" ] || fail "opened $(od -c "$E2E_TMP/opened")"
until_true displayed 0 || fail "dunst still shows $(dunstctl count displayed) notifications"
until_true count 0 || fail "still running once its notification was answered: $(helpers)"

# Ten captures in two seconds: every notification shown, one helper left.
before=$(dunstctl count history)
capture_burst "$binary"
until_true eval '[ $(($(dunstctl count history) + $(dunstctl count displayed) - before)) = 10 ]' \
  || fail "burst: $(dunstctl count displayed) shown, $(dunstctl count history) in the history"
until_true count 1 || fail "ten captures left these running: $(helpers)"
dunstctl close-all
until_true count 0 || fail "still running once every notification was closed: $(helpers)"

# The server leaves the bus: nobody can press the buttons any more.
"$binary" -r 0,0,10,10 -o "$E2E_TMP/quatre.png" >/dev/null || fail "capture quatre: status $?"
until_true displayed 1 || fail "no notification for quatre"
until_true count 1 || fail "quatre: $(helpers)"
kill "$dunst_pid"
until_true count 0 || fail "still running after dunst left: $(helpers)"
[ "$(wc -l <"$E2E_TMP/opened")" = 1 ] || fail "opened $(cat "$E2E_TMP/opened")"

# The session ends and its bus with it: so does the helper.
start_dunst
"$binary" -r 0,0,10,10 -o "$E2E_TMP/cinq.png" >/dev/null || fail "capture cinq: status $?"
until_true displayed 1 || fail "no notification for cinq"
until_true count 1 || fail "cinq: $(helpers)"
kill "$bus_pid"
until_true count 0 || fail "still running after the bus ended: $(helpers)"
echo "notify with dunst: ok"
