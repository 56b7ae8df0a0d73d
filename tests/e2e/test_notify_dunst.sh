# SPDX-License-Identifier: GPL-3.0-or-later
# The notification against a real notification server, dunst, on a private
# bus: several captures leave one helper, from "/", which opens the file the
# default action names, bytes as they are; it ends once the notifications
# are closed, when the server leaves the bus, and when the bus ends.
. "$(dirname "$0")/lib.sh"
binary=$1
command -v dunst >/dev/null && command -v dunstctl >/dev/null || skip "dunst is not installed"
start_x 640x480

private_bus

fake_opener

helpers() { running_copies "$binary"; }
count() { [ "$(helpers | wc -l)" = "$1" ]; }
displayed() { [ "$(dunstctl count displayed 2>/dev/null)" = "$1" ]; }

# Notifications that stay until acted on, all shown at once.
mkdir -p "$XDG_CONFIG_HOME/dunst"
cat >"$E2E_TMP/dunstrc" <<'RC'
[global]
    notification_limit = 0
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

names=("$E2E_TMP/un.png" "$E2E_TMP/caf"$'\xe9'".png" "$E2E_TMP/trois.jpg")
for f in "${names[@]}"; do
  (cd "$E2E_TMP" && "$binary" -r 0,0,64,48 -o "./${f##*/}" >/dev/null) || fail "capture ${f##*/}: status $?"
done
until_true displayed 3 || fail "dunst shows $(dunstctl count displayed) notifications"
until_true count 1 || fail "three captures left these running: $(helpers)"
helper=$(helpers)
[ "$(readlink "/proc/$helper/cwd")" = / ] || fail "the helper waits in $(readlink "/proc/$helper/cwd")"

# The default action of one of them: that file, byte for byte.
dunstctl action 0
until_true test -s "$E2E_TMP/opened" || fail "the default action opened nothing"
opened=$(cat "$E2E_TMP/opened")
found=
for f in "${names[@]}"; do [ "$opened" = "$f" ] && found=1; done
[ -n "$found" ] || fail "opened $(od -c "$E2E_TMP/opened")"
until_true displayed 2 || fail "dunst still shows $(dunstctl count displayed) notifications"
kill -0 "$helper" 2>/dev/null || fail "the helper ended with two notifications open"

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
