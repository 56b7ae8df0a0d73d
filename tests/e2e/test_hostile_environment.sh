# SPDX-License-Identifier: GPL-3.0-or-later
# What the program's surroundings may hold against it: without /proc it
# cannot know its own folder, and must load no module rather than a file of
# that name planted in the current folder or along LD_LIBRARY_PATH; without
# a session bus, neither it nor Qt may start one (dbus-launch would leave a
# bus daemon on the display after we have gone).
. "$(dirname "$0")/lib.sh"
binary=$(realpath "$1")
start_x 640x480

# -- No /proc: planted modules stay unloaded -----------------------------
plant=$E2E_TMP/plant
mkdir -p "$plant"
cat >"$plant/planted.c" <<'EOF'
#include <unistd.h>
__attribute__((constructor)) static void planted(void) { _exit(42); }
EOF
for module in ekranix-gui.so ekranix-text.so ekranix-kwin.so; do
  cc -shared -fPIC -o "$plant/$module" "$plant/planted.c" || fail "cannot build the planted module"
done
# A mount namespace of its own, where /proc is an empty folder.
without_proc() {
  unshare --mount --propagation private sh -c 'mount -t tmpfs none /proc && cd "$0" && exec "$@"' \
    "$plant" env LD_LIBRARY_PATH="$plant" "$@"
}
without_proc true 2>/dev/null || skip "no mount namespace here (unshare needs root)"
# The sanitizers' runtime cannot start without /proc: that half is the
# normal build's.
if ! sanitized "$binary"; then
  status=0
  without_proc "$binary" >"$E2E_TMP/window.out" 2>"$E2E_TMP/window.err" || status=$?
  [ "$status" != 42 ] || fail "the windows' module was loaded from the current folder"
  [ "$status" = 2 ] || fail "the window without /proc: status $status, $(cat "$E2E_TMP/window.err")"
  grep -q '/proc/self/exe' "$E2E_TMP/window.err" || fail "no word of why: $(cat "$E2E_TMP/window.err")"
  status=0
  without_proc "$binary" -f --text --no-notify >"$E2E_TMP/text.out" 2>"$E2E_TMP/text.err" || status=$?
  [ "$status" != 42 ] || fail "the text module was loaded from the current folder"
  [ "$status" = 2 ] || fail "--text without /proc: status $status, $(cat "$E2E_TMP/text.err")"
  grep -q '/proc/self/exe' "$E2E_TMP/text.err" || fail "no word of why: $(cat "$E2E_TMP/text.err")"
  # A Wayland session asks KWin first, through its module.
  status=0
  without_proc env WAYLAND_DISPLAY=wayland-ekx-none "$binary" -f --no-notify -o "$E2E_TMP/kwin.png" \
    >"$E2E_TMP/kwin.out" 2>"$E2E_TMP/kwin.err" || status=$?
  [ "$status" != 42 ] || fail "the KWin module was loaded from the current folder"
  [ "$status" = 2 ] || fail "Wayland without /proc: status $status, $(cat "$E2E_TMP/kwin.err")"
  grep -q 'ekranix-kwin.so.*/proc/self/exe' "$E2E_TMP/kwin.err" || fail "no word of why: $(cat "$E2E_TMP/kwin.err")"
fi

# -- No session bus: none is started -------------------------------------
# dbus-launch --autolaunch writes where the bus it started is, in the
# (private) home folder.
buses=$HOME/.dbus/session-bus
autolaunched() { [ -n "$(ls -A "$buses" 2>/dev/null)" ]; }
autolaunched && fail "a bus was started before the test"
env -u DBUS_SESSION_BUS_ADDRESS "$binary" &
app=$!
E2E_PIDS+=($app)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window"
sleep 1
kill -TERM "$app" # closed as the session's end closes it
until_true -s 10 gone "$app" || fail "still running after SIGTERM"
if autolaunched; then
  bus=$(sed -n 's/^DBUS_SESSION_BUS_PID=//p' "$buses"/*)
  [ -z "$bus" ] || kill "$bus" 2>/dev/null || true
  fail "the window started a session bus (dbus-daemon $bus)"
fi
echo "hostile environment: ok"
