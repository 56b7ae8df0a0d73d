# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop portal's file, and what the portal is asked, in a real Wayland
# session (headless sway) with a stand-in portal that saves its picture as
# GNOME's does: in the Pictures folder, then in the home folder, beside a
# Screenshot.png that was there before. After -f, -r, -c and --screen no
# file is left in the home folder but the outputs asked for, and the older
# Screenshot.png is untouched. A portal that ends the request with code 2 or
# leaves the bus is said to have failed, named, exit 2; --list-screens asks
# it nothing, at scale 1 and 2 alike.
. "$(dirname "$0")/wayland_lib.sh"
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || skip "python3-dbus or python3-gi is not installed"
wl_prepare "$1" 640x480
cp "$(dirname "$0")/fake_portal.py" "$T/bin/"
mkdir -p "$T/home/Pictures" "$T/home/out"
convert -size 32x16 xc:orange "PNG24:$T/home/Pictures/Screenshot.png"
convert -size 16x32 xc:teal "PNG24:$T/home/Screenshot.png"
cp "$T/home/Pictures/Screenshot.png" "$T/before-pictures.png"
cp "$T/home/Screenshot.png" "$T/before-home.png"
[ "$(id -u)" != 0 ] || chown -R ekranix-wayland-test "$T"

cat >"$T/session.sh" <<'EOF2'
set -u
binary=$T/bin/ekranix
H=$T/home
wl_start 640x480
# The portal's route: a grim that fails, as on a compositor without
# screencopy, leaves the capture to the portal.
mkdir -p "$T/failing-grim"
printf '#!/bin/sh\nexit 1\n' >"$T/failing-grim/grim"
chmod +x "$T/failing-grim/grim"
run() { # name, then the command line: status, standard error kept
  local name=$1 status=0
  shift
  HOME=$H PATH="$T/failing-grim:$PATH" "$@" >"$T/$name.out" 2>"$T/$name.err" || status=$?
  echo "$status" >"$T/$name.status"
}
portal() { # the stand-in's options
  /usr/bin/python3 "$T/bin/fake_portal.py" --count "$T/count" "$@" >>"$T/portal.log" 2>&1 &
  stand_in=$!
  # Asked of the bus, not of the portal: a call to the portal's name would
  # start the installed one.
  until_true -s 10 owned org.freedesktop.portal.Desktop
}
stop() { kill "$stand_in" 2>/dev/null; wait "$stand_in" 2>/dev/null; }

for place in pictures home; do
  into=$H/Pictures
  [ $place = pictures ] || into=$H
  portal --into "$into" --picture "$T/bg.png"
  run "$place-f" "$binary" -f -o "$H/out/$place-f.png"
  run "$place-r" "$binary" -r 10,20,300,200 -o "$H/out/$place-r.png"
  run "$place-c" timeout 20 "$binary" -r 10,20,300,200 -c
  run "$place-screen" "$binary" --screen 0 -o "$H/out/$place-screen.png"
  stop
done
wl-copy --clear
(cd "$H" && find . ! -type d | sort) >"$T/left"

portal --response 2
run ended "$binary" -f -o "$H/out/ended.png"
stop
portal --response 1
run cancelled "$binary" -f -o "$H/out/cancelled.png"
stop
portal --vanish
run vanished "$binary" -f -o "$H/out/vanished.png"
stop

portal --into "$H/Pictures" --picture "$T/bg.png"
before=$(grep -c '' "$T/count")
"$binary" --list-screens >"$T/list-1.out" 2>"$T/list-1.err"
swaymsg output HEADLESS-1 scale 2 >/dev/null
"$binary" --list-screens >"$T/list-2.out" 2>"$T/list-2.err"
echo $(($(grep -c '' "$T/count") - before)) >"$T/list.calls"
stop
(cd "$H" && find . ! -type d | sort) >"$T/left-after-list"
EOF2

wl_run session.sh

status() { [ "$(cat "$T/$1.status")" = "$2" ] || fail "$1: status $(cat "$T/$1.status"), expected $2 ($(cat "$T/$1.err"))"; }
same() { # picture, reference
  [ -f "$1" ] || fail "no file $1"
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$diff" = 0 ] || fail "$(basename "$1") differs from $(basename "$2") in $diff pixels"
}

convert "$T/bg.png" -crop 300x200+10+20 +repage "PNG24:$T/bg-region.png"
for place in pictures home; do
  for case in f r c screen; do
    status "$place-$case" 0
  done
  same "$T/home/out/$place-f.png" "$T/bg.png"
  same "$T/home/out/$place-r.png" "$T/bg-region.png"
  same "$T/home/out/$place-screen.png" "$T/bg.png"
done
expected=$(printf '%s\n' ./Pictures/Screenshot.png ./Screenshot.png ./out/home-f.png ./out/home-r.png \
  ./out/home-screen.png ./out/pictures-f.png ./out/pictures-r.png ./out/pictures-screen.png | sort)
[ "$(cat "$T/left")" = "$expected" ] || fail "files in the home folder: $(cat "$T/left")"
cmp -s "$T/home/Pictures/Screenshot.png" "$T/before-pictures.png" || fail "the older Pictures/Screenshot.png changed"
cmp -s "$T/home/Screenshot.png" "$T/before-home.png" || fail "the older Screenshot.png changed"

status ended 2
status cancelled 1
status vanished 2
grep -q "a échoué" "$T/ended.err" || fail "code 2: $(cat "$T/ended.err")"
grep -q "s'est arrêté" "$T/vanished.err" || fail "portal gone: $(cat "$T/vanished.err")"
for case in ended vanished; do
  grep -q "org.freedesktop.portal.Desktop" "$T/$case.err" || fail "$case: the portal is not named: $(cat "$T/$case.err")"
  ! grep -qE "refusée|annulée" "$T/$case.err" || fail "$case: said as the user's answer: $(cat "$T/$case.err")"
  [ "$(grep -c '' "$T/$case.err")" = 1 ] || fail "$case: not one line: $(cat "$T/$case.err")"
done
grep -q "capture annulée" "$T/cancelled.err" || fail "code 1: $(cat "$T/cancelled.err")"

[ "$(cat "$T/list.calls")" = 0 ] || fail "--list-screens asked the portal $(cat "$T/list.calls") times"
for scale in 1 2; do
  [ "$(cat "$T/list-$scale.out")" = "0 HEADLESS-1 640x480+0+0 principal" ] \
    || fail "--list-screens at scale $scale: $(cat "$T/list-$scale.out" "$T/list-$scale.err")"
done
[ "$(cat "$T/left-after-list")" = "$expected" ] || fail "files after --list-screens: $(cat "$T/left-after-list")"
echo "OK"
