# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop's notification after a windowless capture, against a stand-in
# notification server on a private bus: its arguments and thumbnail; the
# buttons only where the server has actions, and then the program stays (in
# a process of its own) until the notification is answered or closed;
# --no-notify; silence and status 0 without a server or without a bus.
. "$(dirname "$0")/lib.sh"
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
start_x 320x240
pattern=$E2E_TMP/pattern.png
convert -size 320x240 gradient:red-blue -depth 8 "PNG24:$pattern"
display -window root "$pattern" 2>/dev/null || true

# A bus of our own, with no service that could be started on demand.
cat >"$E2E_TMP/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$E2E_TMP</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
mkfifo "$E2E_TMP/bus-address"
dbus-daemon --config-file="$E2E_TMP/bus.conf" --nofork --print-address=5 5>"$E2E_TMP/bus-address" &
E2E_PIDS+=($!)
read -r DBUS_SESSION_BUS_ADDRESS <"$E2E_TMP/bus-address"
export DBUS_SESSION_BUS_ADDRESS

# The desktop's program for pictures and folders, which the buttons start
# through GIO: records what it was asked to open.
unset XDG_CURRENT_DESKTOP
export XDG_DATA_HOME=$HOME/.local/share
mkdir -p "$E2E_TMP/bin" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/opened"\n' "$E2E_TMP" >"$E2E_TMP/bin/opener"
chmod +x "$E2E_TMP/bin/opener"
printf '[Desktop Entry]\nType=Application\nName=Opener\nExec=%s %%f\nMimeType=image/png;inode/directory;\n' \
  "$E2E_TMP/bin/opener" >"$XDG_DATA_HOME/applications/opener.desktop"
printf '[Default Applications]\nimage/png=opener.desktop\ninode/directory=opener.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"

# A Pictures folder whose name needs escaping in markup.
printf 'XDG_PICTURES_DIR="$HOME/A&B"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"

until_true() { # command...: waits (boundedly) until it succeeds
  for _ in $(seq 1 150); do "$@" && return 0; sleep 0.1; done
  return 1
}
owned() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications 2>/dev/null | grep -q true; }
gone() { ! kill -0 "$1" 2>/dev/null; }
log=$E2E_TMP/notes
fake=
start_fake() { # capabilities
  stop_fake
  rm -f "$log" "$log".*
  # The system's Python, which has the D-Bus and GLib bindings.
  /usr/bin/python3 "$here/fake_notifications.py" --caps "$1" --log "$log" &
  fake=$!
  E2E_PIDS+=($fake)
  until_true owned || fail "the stand-in server did not start"
}
stop_fake() {
  [ -n "$fake" ] || return 0
  kill "$fake"
  wait "$fake" 2>/dev/null || true
  fake=
  until_true eval '! owned' || fail "the stand-in server did not stop"
}
read_note() { # n: the n-th notification's arguments as note_NAME variables
  eval "$(/usr/bin/python3 -c 'import json, shlex, sys
entry = json.loads(open(sys.argv[1]).read().splitlines()[int(sys.argv[2]) - 1])
for k, v in entry.items():
    print("note_%s=%s" % (k, shlex.quote(",".join(map(str, v)) if isinstance(v, list) else str(v))))
print("note_image=%s" % shlex.quote(",".join(map(str, entry.get("image", [])))))' "$log" "$1")"
}
noted() { [ -s "$log" ] && [ "$(wc -l <"$log")" -ge "$1" ]; }

# capabilities | answer | region | buttons | what is opened | thumbnail
while IFS='|' read -r caps answer region buttons opened thumb; do
  [ -n "$caps" ] || continue
  start_fake "$caps"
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
    gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
      --method org.ekranix.Test.Answer "$answer" >/dev/null
  fi
  until_true gone "$pid" || fail "$caps: the notifying process did not end"
  # The program opened runs on its own: it may write a little later.
  [ "$opened" = - ] || until_true test -s "$E2E_TMP/opened" || fail "$caps: nothing opened"
  case $opened in
    -) [ ! -e "$E2E_TMP/opened" ] || fail "$caps: opened $(cat "$E2E_TMP/opened")" ;;
    file) [ "$(cat "$E2E_TMP/opened")" = "$path" ] || fail "$caps: opened '$(cat "$E2E_TMP/opened" 2>&1)'" ;;
    folder) [ "$(cat "$E2E_TMP/opened")" = "$HOME/A&B" ] || fail "$caps: opened '$(cat "$E2E_TMP/opened" 2>&1)'" ;;
  esac
done <<'TABLE'
actions,body,body-markup|folder|10,20,40,30|default,Ouvrir,open,Ouvrir,folder,Ouvrir le dossier|folder|40,30,120,False,8,3
actions,body|open|40x30+10+20|default,Ouvrir,open,Ouvrir,folder,Ouvrir le dossier|file|40,30,120,False,8,3
actions,body|default|0,0,320,240|default,Ouvrir,open,Ouvrir,folder,Ouvrir le dossier|file|256,192,768,False,8,3
actions|close|0,0,30,240|default,Ouvrir,open,Ouvrir,folder,Ouvrir le dossier|-|30,240,90,False,8,3
body|-|0,0,320,240||-|256,192,768,False,8,3
TABLE

# A zone chosen with -s: the windows are loaded in the process, which then
# notifies by itself, without buttons nobody would stay to answer.
start_fake actions,body
"$binary" -s -o "$E2E_TMP/zone.png" >"$E2E_TMP/zone.out" &
picker=$!
E2E_PIDS+=($picker)
wait_window '^Ekranix - zone$' >/dev/null || fail "-s: no overlay"
sleep 0.5
xdotool mousemove 30 20 mousedown 1 mousemove 60 50 mousemove 90 70 mouseup 1
wait "$picker" || fail "-s failed"
until_true noted 1 || fail "-s: no notification"
read_note 1
[ "$note_body" = "$E2E_TMP/zone.png" ] && [ -z "$note_actions" ] && [ "$note_pid" = "$picker" ] \
  || fail "-s: body '$note_body', buttons '$note_actions', from $note_pid (the capture was $picker)"
[ "$note_image" = "60,50,180,False,8,3" ] || fail "-s: thumbnail $note_image"

# --no-notify: nothing; the next capture's notification is the first one.
start_fake body
first=$("$binary" -r 0,0,10,10 --no-notify) || fail "--no-notify: status $?"
second=$("$binary" -r 0,0,20,10 -o "$E2E_TMP/second.png") || fail "-o: status $?"
until_true noted 1 || fail "-o: no notification"
read_note 1
[ "$note_body" = "$E2E_TMP/second.png" ] || fail "--no-notify: notified $note_body"
[ "$(wc -l <"$log")" = 1 ] || fail "--no-notify: $(cat "$log")"
[ -n "$first" ] && [ "$second" = "$E2E_TMP/second.png" ] || fail "paths: '$first' '$second'"

# No server on the bus, then no bus at all: silent, status 0, the path printed.
stop_fake
for address in "$DBUS_SESSION_BUS_ADDRESS" "unix:path=$E2E_TMP/no-bus"; do
  status=0
  path=$(DBUS_SESSION_BUS_ADDRESS=$address "$binary" -f 2>"$E2E_TMP/stderr") || status=$?
  [ "$status" = 0 ] || fail "no server ($address): status $status"
  [ ! -s "$E2E_TMP/stderr" ] || fail "no server ($address): said $(cat "$E2E_TMP/stderr")"
  [ -s "$path" ] || fail "no server ($address): printed '$path'"
done
echo "notify: ok"
