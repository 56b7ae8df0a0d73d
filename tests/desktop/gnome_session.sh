# SPDX-License-Identifier: GPL-3.0-or-later
# Inside the session of test_gnome.sh (sourced by bash under
# dbus-run-session, as the session's user, T set): the desktop started,
# the checks made; "$T/result" says OK or what failed.
set -u
E2E_HELPERS_ONLY=1 . "$T/lib.sh"
fail() { echo "$*" >"$T/result"; exit 1; }
skip() { echo "$*" >"$T/skip"; echo SKIP >"$T/result"; exit 0; }
binary=$T/bin/ekranix
H=$HOME
mkdir -p "$H/out"
export XDG_CONFIG_HOME=$T/xdg/config XDG_CACHE_HOME=$T/xdg/cache XDG_DATA_HOME=$T/xdg/data XDG_STATE_HOME=$T/xdg/state
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
# The folder the desktop saves its screenshots in.
printf 'XDG_PICTURES_DIR="$HOME/Pictures"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"

# Without a system bus gnome-shell aborts in its login-manager code: a
# stand-in, with nothing on it.
dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/system_bus" --nofork >/dev/null 2>"$T/system-bus.log" &
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/system_bus
# The portal's back ends of GNOME only (not wlr's, if installed).
mkdir -p "$T/portals"
cp /usr/share/xdg-desktop-portal/portals/{gnome,gtk,gnome-shell}.portal "$T/portals/"
export XDG_DESKTOP_PORTAL_DIR=$T/portals XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=ekx-gnome
# What the bus starts (the portal, dconf) sees the session's variables.
dbus-update-activation-environment XDG_CURRENT_DESKTOP WAYLAND_DISPLAY XDG_RUNTIME_DIR XDG_SESSION_TYPE \
  XDG_DESKTOP_PORTAL_DIR DBUS_SYSTEM_BUS_ADDRESS XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME HOME T
gsettings set org.gnome.desktop.notifications show-banners false
gsettings set org.gnome.desktop.interface enable-animations false
gsettings set org.gnome.desktop.session idle-delay 0
gsettings set org.gnome.desktop.background picture-uri "file://$T/bg.png"
gsettings set org.gnome.desktop.background picture-uri-dark "file://$T/bg.png"
gsettings set org.gnome.desktop.background picture-options stretched
gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "['ekranix-test@ekranix']"

gnome-shell --headless --wayland --no-x11 --wayland-display=ekx-gnome --virtual-monitor 1920x1080 >"$T/shell.log" 2>&1 &
until_true -s 30 test -e "$T/still" || fail "gnome-shell did not start in 30 s"

shot() { # file: gnome-screenshot's picture (it does not replace a file)
  rm -f "$1"
  timeout 20 gnome-screenshot -f "$1" 2>>"$T/gnome-screenshot.log" || fail "gnome-screenshot failed"
}
# settled: two pictures of gnome-screenshot alike, the last one kept.
settled() { # file
  until_still 20 0.3 "$1" shot || fail "the screen does not settle"
}
run() { # name, then the command line: status and messages kept
  local name=$1 status=0
  shift
  timeout 90 "$@" >"$T/$name.out" 2>"$T/$name.err" || status=$?
  echo "$status" >"$T/$name.status"
}
status() { # name expected
  [ "$(cat "$T/$1.status")" = "$2" ] || fail "$1: status $(cat "$T/$1.status"), not $2: $(cat "$T/$1.err")"
}
same() { # file expected
  local diff
  [ -s "$1" ] || fail "$1 was not written"
  diff=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$diff" = 0 ] || fail "$1 differs from $2 in $diff pixels"
}
allow='busctl --user call org.freedesktop.impl.portal.PermissionStore /org/freedesktop/impl/portal/PermissionStore org.freedesktop.impl.portal.PermissionStore'
# What is asked of the portal, seen on the bus.
dbus-monitor --session "interface='org.freedesktop.portal.Screenshot'" "interface='org.freedesktop.portal.Request'" \
  "interface='org.freedesktop.impl.portal.Access'" >"$T/monitor.log" 2>&1 &
sleep 0.5
calls() { grep -c "member=$1" "$T/monitor.log" || true; }

# Allowed once for all, as the dialog's "Allow" stores it.
$allow SetPermission sbssas screenshot true screenshot '' 1 yes >/dev/null || fail "the permission store did not answer"

# A virtual keyboard and pointer of Mutter's: the headless seat has none,
# and wl-paste needs a keyboard on the seat.
mkfifo "$T/input.fifo"
/usr/bin/python3 "$T/bin/mutter_input.py" input <"$T/input.fifo" >"$T/input.out" 2>"$T/input.err" &
exec 3>"$T/input.fifo"
until_true -s 10 grep -q ready "$T/input.out" || fail "no virtual input devices: $(cat "$T/input.err")"
pointer() { # command: sent, then waited for
  local n
  n=$(grep -c done "$T/input.out")
  echo "$*" >&3
  until_true -s 5 eval '[ "$(grep -c done "$T/input.out")" -gt "$n" ]' || fail "the virtual pointer did not answer"
}

# EKX_HOLD=1: the session stays up a few minutes, for a look from outside.
if [ -n "${EKX_HOLD:-}" ]; then env >"$T/env"; sleep 600; fi

for scale in 1 2; do
  if [ $scale = 2 ]; then
    /usr/bin/python3 "$T/bin/mutter_input.py" scale 2 || fail "mutter refused scale 2"
  fi
  settled "$T/ref/full-$scale.png"
  run f-$scale "$binary" -f -o "$H/out/f-$scale.png"
  run r-$scale "$binary" -r 100,150,300,200 -o "$H/out/r-$scale.png"
  convert "$T/ref/full-$scale.png" -crop 300x200+100+150 +repage "PNG24:$T/ref/r-$scale.png"
  before=$(calls Screenshot)
  run list-$scale "$binary" --list-screens
  [ "$(calls Screenshot)" = "$before" ] || fail "--list-screens asked the portal for a picture"
  status f-$scale 0
  status r-$scale 0
  status list-$scale 0
  same "$H/out/f-$scale.png" "$T/ref/full-$scale.png"
  same "$H/out/r-$scale.png" "$T/ref/r-$scale.png"
  # The copy, read back from the clipboard.
  run c-$scale "$binary" -r 100,150,300,200 -c
  timeout 10 wl-paste --type image/png >"$T/c-$scale.png" 2>"$T/c-$scale.paste" || fail "wl-paste: $(cat "$T/c-$scale.paste")"
  wl-copy --clear
  status c-$scale 0
  same "$T/c-$scale.png" "$T/ref/r-$scale.png"
  # A zone dragged on the overlay of -s, once it shows the portal's picture;
  # the virtual pointer moves in logical pixels.
  responses=$(calls Response)
  "$binary" -s -o "$H/out/s-$scale.png" >"$T/s-$scale.out" 2>"$T/s-$scale.err" &
  zone=$!
  until_true -s 10 eval '[ "$(calls Response)" -gt "$responses" ]'
  sleep 1.5
  pointer home
  pointer move $((50 / scale)) $((60 / scale))
  pointer press
  pointer move $((150 / scale)) $((110 / scale))
  pointer move $((250 / scale)) $((160 / scale))
  pointer release
  until_true -s 10 gone "$zone"
  kill "$zone" 2>/dev/null
  wait "$zone"; echo $? >"$T/s-$scale.status"
  pointer move $((1900 / scale)) $((1060 / scale))
  convert "$T/ref/full-$scale.png" -crop 200x100+50+60 +repage "PNG24:$T/ref/s-$scale.png"
  status s-$scale 0
  same "$H/out/s-$scale.png" "$T/ref/s-$scale.png"
done
[ "$(cat "$T/list-1.out")" = "0 Meta-0 1920x1080+0+0 principal" ] || fail "--list-screens: $(cat "$T/list-1.out" "$T/list-1.err")"
[ "$(cat "$T/list-2.out")" = "0 Meta-0 1920x1080+0+0 principal" ] || fail "--list-screens at scale 2: $(cat "$T/list-2.out" "$T/list-2.err")"
echo "captures checked" >&2

# Refused once for all: said, with the command that allows again, which works.
$allow SetPermission sbssas screenshot true screenshot '' 1 no >/dev/null
run refused "$binary" -f -o "$H/out/refused.png"
status refused 1
[ ! -e "$H/out/refused.png" ] || fail "refused: a file was written"
[ "$(grep -c '' "$T/refused.err")" = 2 ] || fail "refused: not two lines: $(cat "$T/refused.err")"
grep -q "^ekranix : capture refusée" "$T/refused.err" || fail "refused: $(cat "$T/refused.err")"
command=$(sed -n '2s/^ekranix : [^:]* : //p' "$T/refused.err")
[[ $command == busctl\ * ]] || fail "refused: no command on the second line: $(cat "$T/refused.err")"
bash -c "$command" >/dev/null || fail "the command given to allow again failed: $command"
settled "$T/ref/allowed.png"
run allowed "$binary" -f -o "$H/out/allowed.png"
status allowed 0
same "$H/out/allowed.png" "$T/ref/allowed.png"
# Allowed, and the answer slow or not: no word of a dialog. -p: the portal
# decides about the pointer here (grim, tried first, cannot read GNOME's
# screen), and says so.
grep -q "demande peut-être" "$T/allowed.err" && fail "allowed: a dialog named: $(cat "$T/allowed.err")"
run pointer "$binary" -f -p -o "$H/out/pointer.png"
status pointer 0
grep -q "c'est le portail de bureau qui décide si le pointeur" "$T/pointer.err" \
  || fail "-p: no word of the portal's choice: $(cat "$T/pointer.err")"

# No answer stored: the desktop asks in a dialog. Said after about 2 s; when
# we give up the request is closed. (Nobody answers: the whole wait.)
$allow DeletePermission sss screenshot screenshot '' >/dev/null
run unanswered "$binary" -f -o "$H/out/unanswered.png"
status unanswered 2
grep -q "^ekranix : pas encore de réponse du portail de bureau : le bureau demande peut-être" "$T/unanswered.err" \
  || fail "unanswered: no word about the dialog: $(cat "$T/unanswered.err")"
grep -q "n'a pas répondu" "$T/unanswered.err" || fail "unanswered: $(cat "$T/unanswered.err")"
[ "$(calls AccessDialog)" -ge 1 ] || fail "the desktop's permission dialog was not asked for"
[ "$(calls Close)" -ge 1 ] || fail "the request was not closed"

# Nothing left in the home folder but the outputs; the older picture as it was.
(cd "$H" && find . ! -type d | sort) >"$T/left"
printf './Pictures/Screenshot.png\n./out/allowed.png\n./out/f-1.png\n./out/f-2.png\n./out/pointer.png\n./out/r-1.png\n./out/r-2.png\n./out/s-1.png\n./out/s-2.png\n' >"$T/expected-left"
cmp -s "$T/left" "$T/expected-left" || fail "files left in the home folder: $(diff "$T/expected-left" "$T/left" | tr '\n' ' ')"
cmp -s "$H/Pictures/Screenshot.png" "$T/before.png" || fail "the older Screenshot.png was changed"
echo OK >"$T/result"
