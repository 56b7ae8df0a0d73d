# SPDX-License-Identifier: GPL-3.0-or-later
# Captures in a real Wayland session (headless sway) with a real
# notification server on the session's bus, dunst: ten captures a second
# apart of a still screen are all the first one, though each leaves its
# notification on the screen (the next capture has it closed first); two
# captures started together through the desktop portal, which answers
# them with the same file, take turns and both write grim's picture.
. "$(dirname "$0")/wayland_lib.sh"
command -v dunst >/dev/null && command -v dunstctl >/dev/null || skip "dunst is not installed"
wl_prepare "$1" 640x480

cat >"$T/session.sh" <<'EOF'
set -u
binary=$T/bin/ekranix
wl_start 640x480
cat >"$T/dunstrc" <<'RC'
[global]
    notification_limit = 0
[urgency_low]
    timeout = 0
[urgency_normal]
    timeout = 0
[urgency_critical]
    timeout = 0
RC
# The background drawn before the first capture.
until_still 20 0.5 "$T/before.png" grim || echo "the screen never stood still" >>"$T/failures"
dunst -config "$T/dunstrc" >"$T/dunst.log" 2>&1 &
until_true -s 10 owned org.freedesktop.Notifications
displayed() { [ "$(dunstctl count displayed 2>/dev/null)" = "$1" ]; }
for n in $(seq 10); do
  "$binary" -f -o "$T/still$n.png" >/dev/null 2>"$T/still$n.err"
  echo "$?" >"$T/still$n.status"
  until_true displayed 1 || echo "still $n: $(dunstctl count displayed) notifications shown" >>"$T/failures"
  sleep 1
done
grim "$T/shown.png"
dunstctl close-all

wl_start_portals
mkdir "$T/nogrim"
grim "$T/grim.png"
for n in 1 2; do
  env PATH="$T/nogrim" "$binary" -f --no-notify -o "$T/together$n.png" >/dev/null 2>"$T/together$n.err" &
  eval "together$n=\$!"
done
wait "$together1"; echo "$?" >"$T/together1.status"
wait "$together2"; echo "$?" >"$T/together2.status"
EOF
wl_run session.sh

[ ! -s "$T/failures" ] || fail "$(cat "$T/failures")"
for n in $(seq 10); do
  [ "$(cat "$T/still$n.status" 2>/dev/null)" = 0 ] || fail "still $n: status $(cat "$T/still$n.status" 2>/dev/null), $(cat "$T/still$n.err" 2>/dev/null)"
done
shown=$(compare -metric AE "$T/shown.png" "$T/still1.png" null: 2>&1) || true
[ "$shown" != 0 ] || fail "no notification on the screen: nothing was tested"
for n in $(seq 2 10); do same_pixels "$T/still$n.png" "$T/still1.png"; done
for n in 1 2; do
  [ "$(cat "$T/together$n.status" 2>/dev/null)" = 0 ] \
    || fail "together $n: status $(cat "$T/together$n.status" 2>/dev/null), $(cat "$T/together$n.err" 2>/dev/null)"
  same_pixels "$T/together$n.png" "$T/grim.png"
done
echo "wayland turns: ok"
