# SPDX-License-Identifier: GPL-3.0-or-later
# Captures of one session take turns (GNOME drops a portal request made
# while another is pending): while the turn is held, a capture from the
# command line or from the window waits, then reads the screen as it is
# once the turn is free; a holder that dies frees it; two captures started
# together both write their picture.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 640x480 wm
# The turn is a lock on the private folder itself.
turn=$XDG_RUNTIME_DIR/ekranix
mkdir -p -m 700 "$turn"

for colour in red green blue grey; do
  convert -size 640x480 "xc:$colour" -depth 8 "PNG24:$E2E_TMP/$colour.png"
done
paint() { display -window root "$E2E_TMP/$1.png" 2>/dev/null || true; } # draws, then exits non-zero
# waiting PID: that process waits for a lock (the kernel lists it under its holder).
waiting() { grep -Eq -- "-> FLOCK +ADVISORY +WRITE +$1 " /proc/locks; }
hold() { exec 9<"$turn" && flock 9; }
release() { flock -u 9 && exec 9>&-; }

# From the command line.
paint red
hold
"$binary" -f --no-notify -o "$E2E_TMP/waited.png" >/dev/null 9>&- &
capture=$!
E2E_PIDS+=($capture)
until_true waiting "$capture" || fail "the capture did not wait for its turn"
paint blue
release
wait "$capture" || fail "the capture that waited failed"
same_pixels "$E2E_TMP/waited.png" "$E2E_TMP/blue.png"

# The holder dies: the kernel frees the turn.
(exec 8<"$turn" && flock 8 && exec sleep 600) &
holder=$!
E2E_PIDS+=($holder)
until_true grep -Eq -- "^[0-9]+: FLOCK +ADVISORY +WRITE +[0-9]+ [0-9a-f:]+:$(stat -c %i "$turn") " /proc/locks \
  || fail "the holder took no turn"
"$binary" -f --no-notify -o "$E2E_TMP/freed.png" >/dev/null &
capture=$!
E2E_PIDS+=($capture)
until_true waiting "$capture" || fail "the capture did not wait for the holder"
paint green
kill -9 "$holder"
wait "$holder" 2>/dev/null || true
wait "$capture" || fail "the capture failed once the holder died"
same_pixels "$E2E_TMP/freed.png" "$E2E_TMP/green.png"

# Two at once: two pictures.
"$binary" -f --no-notify -o "$E2E_TMP/first.png" >/dev/null &
first=$!
"$binary" -f --no-notify -o "$E2E_TMP/second.png" >/dev/null &
second=$!
E2E_PIDS+=($first $second)
wait "$first" && wait "$second" || fail "two captures at once: one failed"
same_pixels "$E2E_TMP/first.png" "$E2E_TMP/green.png"
same_pixels "$E2E_TMP/second.png" "$E2E_TMP/green.png"

# The window's desktop capture.
paint red
"$binary" 9>&- &
window=$!
E2E_PIDS+=($window)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window"
sleep 0.5
hold
click_button "$win" 3
until_true waiting "$window" || fail "the window's capture did not wait for its turn"
paint grey
release
file=$(working_file ekranixo.bmp) || fail "no desktop capture"
sleep 0.5
same_pixels "$file" "$E2E_TMP/grey.png"
kill "$window"
wait "$window" 2>/dev/null || true
echo "turns: ok"
