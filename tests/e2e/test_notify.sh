# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop's notification after a windowless capture, against a stand-in
# notification server on a private bus: its arguments and thumbnail; the
# buttons only where the server has actions, answered by one helper for
# every capture, which holds no picture, works from "/", believes only the
# server that showed its notification and ends when nothing is left to
# answer; each capture has the notifications before it closed; ten captures
# in two seconds while the server keeps them waiting leave one helper, the
# only one that asks the server; file names as bytes; the capture never
# waits for the server;
# --no-notify; silence, status 0 and nothing started without a server or
# without a bus.
. "$(dirname "$0")/lib.sh"
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
start_x 3840x2160
pattern=$E2E_TMP/pattern.png
convert -size 320x240 gradient:red-blue -depth 8 "PNG24:$pattern"
display -window root "$pattern" 2>/dev/null || true

# A bus of our own, with no service that could be started on demand, where
# the user's bus socket lies.
private_bus "unix:path=$XDG_RUNTIME_DIR/bus"

# The desktop's program for pictures and folders, which the buttons start
# through GIO.
fake_opener

# A Pictures folder whose name needs escaping in markup.
printf 'XDG_PICTURES_DIR="$HOME/A&B"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"

log=$E2E_TMP/notes
fake=
start_fake() { # capabilities [options...]
  stop_fake
  rm -f "$log" "$log".*
  # The system's Python, which has the D-Bus and GLib bindings.
  /usr/bin/python3 "$here/fake_notifications.py" --caps "$@" --log "$log" &
  fake=$!
  E2E_PIDS+=($fake)
  until_true owned org.freedesktop.Notifications || fail "the stand-in server did not start"
}
stop_fake() {
  [ -n "$fake" ] || return 0
  kill "$fake"
  wait "$fake" 2>/dev/null || true
  fake=
  until_true eval '! owned org.freedesktop.Notifications' || fail "the stand-in server did not stop"
}
read_note() { # n: the n-th notification's arguments as note_NAME variables
  eval "$(/usr/bin/python3 -c 'import json, shlex, sys
entry = json.loads(open(sys.argv[1]).read().splitlines()[int(sys.argv[2]) - 1])
for k, v in entry.items():
    print("note_%s=%s" % (k, shlex.quote(",".join(map(str, v)) if isinstance(v, list) else str(v))))
print("note_image=%s" % shlex.quote(",".join(map(str, entry.get("image", [])))))' "$log" "$1")"
}
noted() { [ -s "$log" ] && [ "$(wc -l <"$log")" -ge "$1" ]; }
answer() { gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
  --method org.ekranix.Test.Answer "$1" >/dev/null; }
# The processes started by this test, other than those it started itself:
# pids listed, one line each with its command name.
strangers() {
  /usr/bin/python3 - "$E2E_TMP" "$$" "${E2E_PIDS[@]}" <<'PY'
import os, sys
mark, known = sys.argv[1].encode(), set(sys.argv[2:]) | {str(os.getpid()), str(os.getppid())}
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        env = open("/proc/%s/environ" % pid, "rb").read()
        comm = open("/proc/%s/comm" % pid).read().strip()
    except OSError:
        continue
    if mark in env and pid not in known and comm not in ("bash", "sh", "sleep", "gdbus", "python3", "cat"):
        print(pid, comm)
PY
}
# Our program's processes still running for this test (the captures have
# returned: helpers).
helpers() { running_copies "$binary"; }

# capabilities | file manager | answer | region | buttons | what is opened or shown | thumbnail
while IFS='|' read -r caps manager answer region buttons opened thumb; do
  [ -n "$caps" ] || continue
  if [ "$manager" = yes ]; then start_fake "$caps" --file-manager; else start_fake "$caps"; fi
  rm -f "$E2E_TMP/opened"
  status=0
  path=$("$binary" -r "$region" 2>"$E2E_TMP/stderr") || status=$?
  [ "$status" = 0 ] || fail "$caps: status $status"
  [ ! -s "$E2E_TMP/stderr" ] || fail "$caps: said $(cat "$E2E_TMP/stderr")"
  until_true noted 1 || fail "$caps: no notification"
  read_note 1
  [ "$note_app" = Ekranix ] && [ "$note_icon" = ekranix ] || fail "$caps: app $note_app $note_icon"
  [ "$note_summary" = "Capture enregistrée" ] || fail "$caps: summary $note_summary"
  [ "$note_replaces" = 0 ] && [ "$note_timeout" = -1 ] || fail "$caps: replaces $note_replaces, timeout $note_timeout"
  [ "$note_desktop_entry" = org.ekranix.Ekranix ] || fail "$caps: desktop entry '$note_desktop_entry'"
  want_body=$path
  case ",$caps," in *,body-markup,*) want_body=${path//&/&amp;} ;; esac
  [ "$note_body" = "$want_body" ] || fail "$caps: body '$note_body', expected '$want_body'"
  [ "$note_actions" = "$buttons" ] || fail "$caps: buttons '$note_actions'"
  [ "$note_image" = "$thumb" ] || fail "$caps: thumbnail $note_image"
  read -r w h _ <<<"${thumb//,/ }"
  convert -size "${w}x$h" -depth 8 "rgb:$log.1.rgb" "PNG24:$E2E_TMP/thumb.png"
  convert "$path" -resize "${w}x$h!" "PNG24:$E2E_TMP/want.png"
  rmse=$(compare -metric RMSE "$E2E_TMP/thumb.png" "$E2E_TMP/want.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
  awk -v e="$rmse" 'BEGIN { exit !(e + 0 < 0.02) }' || fail "$caps: thumbnail far from the capture (RMSE $rmse)"
  pid=$note_pid
  if [ "$answer" != - ]; then
    kill -0 "$pid" 2>/dev/null || fail "$caps: nobody stayed for the buttons"
    [ "$(readlink "/proc/$pid/cwd")" = / ] || fail "$caps: the helper waits in $(readlink "/proc/$pid/cwd")"
    answer "$answer"
  fi
  until_true gone "$pid" || fail "$caps: the notifying process did not end"
  # The program opened runs on its own: it may write a little later.
  case $opened in file | folder) until_true test -s "$E2E_TMP/opened" || fail "$caps: nothing opened" ;; esac
  case $opened in
    -) [ ! -e "$E2E_TMP/opened" ] && [ ! -e "$log.shown" ] || fail "$caps: opened $(cat "$E2E_TMP/opened" "$log.shown" 2>&1)" ;;
    file) [ "$(cat "$E2E_TMP/opened")" = "$path" ] || fail "$caps: opened '$(cat "$E2E_TMP/opened" 2>&1)'" ;;
    folder) [ "$(cat "$E2E_TMP/opened")" = "$HOME/A&B" ] || fail "$caps: opened '$(cat "$E2E_TMP/opened" 2>&1)'" ;;
    selected)
      [ ! -e "$E2E_TMP/opened" ] || fail "$caps: opened $(cat "$E2E_TMP/opened") besides the file manager"
      uri=file://$(/usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$path")
      [ "$(cat "$log.shown" 2>&1)" = "$uri" ] || fail "$caps: file manager shown '$(cat "$log.shown" 2>&1)', expected $uri" ;;
  esac
done <<'TABLE'
actions,body,body-markup|no|folder|10,20,40,30|default,Ouvrir,folder,Ouvrir le dossier|folder|40,30,120,False,8,3
actions,body|yes|folder|40x30+10+20|default,Ouvrir,folder,Ouvrir le dossier|selected|40,30,120,False,8,3
actions,body|no|default|0,0,320,240|default,Ouvrir,folder,Ouvrir le dossier|file|256,192,768,False,8,3
actions|no|close|0,0,30,240|default,Ouvrir,folder,Ouvrir le dossier|-|30,240,90,False,8,3
body|yes|-|0,0,320,240||-|256,192,768,False,8,3
TABLE

# A zone chosen with -s (the windows are loaded in the process), and a
# server that does not answer yet: the capture ends without ever asking it
# anything; the helper asks, and waits for the buttons.
buttons="default,Ouvrir,folder,Ouvrir le dossier"
start_fake actions,body --hold
"$binary" -s -o "$E2E_TMP/zone.png" >"$E2E_TMP/zone.out" &
picker=$!
E2E_PIDS+=($picker)
wait_window '^Ekranix - zone$' >/dev/null || fail "-s: no overlay"
sleep 0.5
xdotool mousemove 30 20 mousedown 1 mousemove 60 50 mousemove 90 70 mouseup 1
wait "$picker" || fail "-s failed"
until_true test -s "$log.held" || fail "-s: the server was never asked"
! grep -qx "$picker" "$log.held" || fail "-s: the capture itself waited for the server"
noted 1 && fail "-s: notified before the server answered"
gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
  --method org.ekranix.Test.Release >/dev/null
until_true noted 1 || fail "-s: no notification once the server answered"
read_note 1
[ "$note_body" = "$E2E_TMP/zone.png" ] && [ "$note_actions" = "$buttons" ] && [ "$note_pid" != "$picker" ] \
  || fail "-s: body '$note_body', buttons '$note_actions', from $note_pid (the capture was $picker)"
[ "$note_image" = "60,50,180,False,8,3" ] || fail "-s: thumbnail $note_image"
answer close
until_true gone "$note_pid" || fail "-s: the helper did not end"

# Several captures, one helper for all their buttons: it waits from "/",
# holds none of the 3840x2160 pictures (24 MB each), and ends once the
# last notification is closed. Each capture has the notifications before it
# closed first, so that none is in its picture.
start_fake actions,body
for n in 1 2 3 4 5; do
  "$binary" -f -o "$E2E_TMP/full$n.jpg" >/dev/null || fail "capture $n: status $?"
  until_true noted "$n" || fail "capture $n: $(wc -l <"$log" 2>/dev/null) notifications"
done
[ "$(sort -n "$log.closed" 2>/dev/null | tr '\n' ' ')" = "1 2 3 4 " ] \
  || fail "closed before the next capture: $(tr '\n' ' ' <"$log.closed" 2>&1), not 1 to 4"
# (a helper that handed its request over may take a moment to end)
until_true eval '[ "$(helpers | wc -l)" = 1 ]' || fail "five captures left these running: $(helpers)"
mapfile -t waiting < <(helpers)
helper=${waiting[0]}
[ "$(readlink "/proc/$helper/cwd")" = / ] || fail "the helper waits in $(readlink "/proc/$helper/cwd")"
anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$helper/status")
# (a sanitizer's shadow memory and quarantine are no measure of ours)
sanitized "$binary" || [ "$anon" -lt 12000 ] || fail "the helper holds $anon kB of its own memory"
for id in 1 2 3 4 5; do
  [ -n "$(helpers)" ] || fail "the helper ended with notification $id still open"
  gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method org.freedesktop.Notifications.CloseNotification "$id" >/dev/null
done
until_true gone "$helper" || fail "the helper stayed after every notification was closed"
[ -z "$(helpers)" ] || fail "helpers left: $(helpers)"

# Ten captures in two seconds while the server keeps them waiting: the
# first helper owns its name before it asks the server, so every later one
# hands its request over and ends at once; that one alone asks the server,
# shows all ten once it answers, and stays while any of them is open.
start_fake actions,body --hold
capture_burst "$binary"
until_true eval '[ "$(helpers | wc -l)" = 1 ]' || fail "ten captures left these running: $(helpers)"
helper=$(helpers)
until_true eval '[ "$(wc -l <"$log.held")" = 10 ]' || fail "the server was asked $(wc -l <"$log.held") times"
[ "$(sort -u "$log.held")" = "$helper" ] || fail "the server was asked by $(sort -u "$log.held" | tr '\n' ' ')"
gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
  --method org.ekranix.Test.Release >/dev/null
until_true noted 10 || fail "burst: $(wc -l <"$log") notifications"
for n in $(seq 10); do
  read_note "$n"
  [ "$note_pid" = "$helper" ] || fail "burst: notification $n shown by $note_pid, not $helper"
done
for id in $(seq 10); do
  [ -n "$(helpers)" ] || fail "burst: the helper ended with notification $id still open"
  gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method org.freedesktop.Notifications.CloseNotification "$id" >/dev/null
done
until_true gone "$helper" || fail "burst: the helper stayed after every notification was closed"

# Only the server that showed the notification is believed: the same
# signals from another client change nothing (the button pressed then is
# still answered, with the file); when the server leaves the bus, nothing
# is left to answer.
start_fake actions,body
rm -f "$E2E_TMP/opened"
"$binary" -r 0,0,10,10 -o "$E2E_TMP/forged.png" >/dev/null || fail "forged: status $?"
until_true noted 1 || fail "forged: no notification"
read_note 1
gdbus emit --session --object-path /org/freedesktop/Notifications \
  --signal org.freedesktop.Notifications.ActionInvoked "uint32 $note_id" folder
gdbus emit --session --object-path /org/freedesktop/Notifications \
  --signal org.freedesktop.Notifications.NotificationClosed "uint32 $note_id" "uint32 2"
answer default
until_true gone "$note_pid" || fail "forged: the helper did not end"
until_true test -s "$E2E_TMP/opened" || fail "forged: the server's own answer was not believed"
[ "$(cat "$E2E_TMP/opened")" = "$E2E_TMP/forged.png" ] || fail "forged: opened $(cat "$E2E_TMP/opened")"
rm -f "$E2E_TMP/opened"
start_fake actions,body
"$binary" -r 0,0,10,10 -o "$E2E_TMP/restart.png" >/dev/null || fail "restart: status $?"
until_true noted 1 || fail "restart: no notification"
read_note 1
stop_fake
until_true gone "$note_pid" || fail "restart: the helper stayed after the server left"
[ ! -e "$E2E_TMP/opened" ] || fail "restart: opened $(cat "$E2E_TMP/opened")"

# A name that is not UTF-8, relative to the caller's folder: the body
# gives the absolute path, "Ouvrir" opens those very bytes.
start_fake actions,body
rm -f "$E2E_TMP/opened"
mkdir -p "$E2E_TMP/work"
(cd "$E2E_TMP/work" && "$binary" -r 0,0,10,10 -o $'./caf\xe9.png' >/dev/null) || fail "caf\\xe9: status $?"
until_true noted 1 || fail "caf\\xe9: no notification"
read_note 1
[ "$note_body" = "$E2E_TMP/work/caf"$'\xef\xbf\xbd'".png" ] || fail "caf\\xe9: body '$note_body'"
answer default
until_true gone "$note_pid" || fail "caf\\xe9: the helper did not end"
until_true test -s "$E2E_TMP/opened" || fail "caf\\xe9: nothing opened"
[ "$(cat "$E2E_TMP/opened")" = "$E2E_TMP/work/caf"$'\xe9'".png" ] \
  || fail "caf\\xe9: opened $(od -c "$E2E_TMP/opened")"

# --no-notify: nothing; the next capture's notification is the first one.
start_fake body
first=$("$binary" -r 0,0,10,10 --no-notify) || fail "--no-notify: status $?"
second=$("$binary" -r 0,0,20,10 -o "$E2E_TMP/second.png") || fail "-o: status $?"
until_true noted 1 || fail "-o: no notification"
read_note 1
[ "$note_body" = "$E2E_TMP/second.png" ] || fail "--no-notify: notified $note_body"
[ "$(wc -l <"$log")" = 1 ] || fail "--no-notify: $(cat "$log")"
[ -n "$first" ] && [ "$second" = "$E2E_TMP/second.png" ] || fail "paths: '$first' '$second'"

# A text copied instead of the picture: told, with its first words and its
# number of lines.
start_fake body
convert -size 800x200 xc:white -font DejaVu-Sans -pointsize 24 -fill black -annotate +40+60 "Bonjour le monde" \
  -annotate +40+140 "Une autre ligne" "PNG24:$E2E_TMP/words.png"
"$binary" "$E2E_TMP/words.png" --text -c >/dev/null || fail "FILE --text -c: status $?"
until_true noted 1 || fail "--text -c: no notification"
read_note 1
[ "$note_summary" = "Texte copié dans le presse-papiers" ] || fail "--text -c: summary $note_summary"
case "$note_body" in
  "« Bonjour le monde"*" »"$'\n'*" lignes") ;;
  *) fail "--text -c: body '$note_body'" ;;
esac
# Another copy ends the helper that serves ours.
printf 'autre chose' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
other=$!
E2E_PIDS+=($other)
until_true eval '[ -z "$(helpers)" ]' || fail "--text -c: the copy's server stayed: $(helpers)"
kill "$other"
wait "$other" 2>/dev/null || true

# No address but the user's bus socket in $XDG_RUNTIME_DIR: that bus.
status=0
(unset DBUS_SESSION_BUS_ADDRESS; "$binary" -r 0,0,10,10 -o "$E2E_TMP/socket.png" >/dev/null) || status=$?
[ "$status" = 0 ] || fail "bus socket: status $status"
until_true noted 2 || fail "bus socket: no notification"

# No server on the bus, then no bus at all: silent, status 0, the path printed.
stop_fake
for address in "$DBUS_SESSION_BUS_ADDRESS" "unix:path=$E2E_TMP/no-bus"; do
  status=0
  path=$(DBUS_SESSION_BUS_ADDRESS=$address "$binary" -f 2>"$E2E_TMP/stderr") || status=$?
  [ "$status" = 0 ] || fail "no server ($address): status $status"
  [ ! -s "$E2E_TMP/stderr" ] || fail "no server ($address): said $(cat "$E2E_TMP/stderr")"
  [ -s "$path" ] || fail "no server ($address): printed '$path'"
done
until_true eval '[ -z "$(helpers)" ]' || fail "no server: helpers left: $(helpers)"

# Neither an address nor a bus socket (cron, ssh): nothing is started, no
# bus, no helper, no ~/.dbus, even with an X display that a bus could be
# launched for.
mkdir -m 700 "$E2E_TMP/bare-runtime"
status=0
path=$(env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$E2E_TMP/bare-runtime" "$binary" -f 2>"$E2E_TMP/stderr") \
  || status=$?
[ "$status" = 0 ] && [ -s "$path" ] || fail "no bus: status $status, printed '$path'"
[ ! -s "$E2E_TMP/stderr" ] || fail "no bus: said $(cat "$E2E_TMP/stderr")"
left=$(strangers)
[ -z "$left" ] || fail "no bus: started $left"
[ ! -e "$HOME/.dbus" ] || fail "no bus: $HOME/.dbus created"

# The session ends with a notification still open: its bus goes without a
# word to anyone, and the helper ends all the same (not 5 minutes later).
# A bus as a desktop session starts it, of its own.
mkfifo "$E2E_TMP/session-bus-address"
dbus-daemon --session --nofork --print-address=5 5>"$E2E_TMP/session-bus-address" 2>/dev/null &
session_bus=$!
E2E_PIDS+=($session_bus)
read -r DBUS_SESSION_BUS_ADDRESS <"$E2E_TMP/session-bus-address"
start_fake actions,body
"$binary" -r 0,0,10,10 -o "$E2E_TMP/last.png" >/dev/null || fail "last: status $?"
until_true noted 1 || fail "last: no notification"
until_true eval '[ "$(helpers | wc -l)" = 1 ]' || fail "last: helpers $(helpers)"
sleep 2 # waiting for the buttons by now
kill "$session_bus"
until_true eval '[ -z "$(helpers)" ]' || fail "the bus went, the helper stayed: $(helpers)"
# The same while the helper waits for the server's answer to a call: a
# call whose bus goes away mid-way is never finished by the D-Bus library.
# (The stand-in server went with the last bus.)
wait "$fake" 2>/dev/null || true
fake=
dbus-daemon --session --nofork --print-address=5 5>"$E2E_TMP/session-bus-address" 2>/dev/null &
session_bus=$!
E2E_PIDS+=($session_bus)
read -r DBUS_SESSION_BUS_ADDRESS <"$E2E_TMP/session-bus-address"
start_fake actions,body --hold
"$binary" -r 0,0,10,10 -o "$E2E_TMP/held.png" >/dev/null || fail "held: status $?"
until_true test -s "$log.held" || fail "held: the helper asked nothing"
kill "$session_bus"
until_true eval '[ -z "$(helpers)" ]' || fail "the bus went during a call, the helper stayed: $(helpers)"
echo "notify: ok"
