# SPDX-License-Identifier: GPL-3.0-or-later
# The program in a real headless KDE Plasma session: KWin on a virtual
# 1920×1080 output, the desktop portal with its KDE back end, all on the
# session's own bus. The installed program (its menu entry names it, so KWin
# grants it its screenshot interface) is checked against Plasma's own
# screenshot tool, spectacle; the build tree's copy, which KWin refuses, goes
# through the portal.
#   test_kde.sh EKRANIX BUILD
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# Inside the session, lib.sh's helpers alone: the folder is the outer run's.
[ "${1:-}" != --inside ] || E2E_HELPERS_ONLY=1
. "$here/../e2e/lib.sh"

if [ "${1:-}" != --inside ]; then
  for cmd in kwin_wayland spectacle wl-copy wl-paste dbus-run-session dbus-monitor gdbus convert compare identify \
    setsid cmake /usr/libexec/xdg-desktop-portal; do
    command -v "$cmd" >/dev/null || skip "$cmd is not installed (scripts/install-deps.sh test)"
  done
  /usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || skip "python3-dbus is not installed"
  kde_portal=/usr/share/dbus-1/services/org.freedesktop.impl.portal.desktop.kde.service
  [ -f "$kde_portal" ] || skip "xdg-desktop-portal-kde is not installed"
  T=$(realpath "$(mktemp -d)")
  cleanup() {
    # Everything the session started shares its session id.
    end_session "$(cat "$T/session" 2>/dev/null || true)" "$T"
    e2e_cleanup
  }
  trap cleanup EXIT
  mkdir -p "$T/bin" "$T/run" "$T/home"
  chmod 700 "$T/run"
  # KWin's binary carries a file capability that stops it here; a copy has
  # none, under the same name (KWin finds its helpers by it).
  cp /usr/bin/kwin_wayland "$T/bin/kwin_wayland"
  # Installed where the session's data folders look first: KWin reads the
  # menu entry there.
  cmake --install "$2" --prefix "$T/prefix" >"$T/install.log" 2>&1 || fail "cmake --install: $(cat "$T/install.log")"
  env -i PATH="$T/bin:/usr/bin:/bin" HOME="$T/home" XDG_RUNTIME_DIR="$T/run" LANG=C.UTF-8 \
    setsid -w timeout 600 dbus-run-session -- bash "$0" --inside "$T" "$(realpath "$1")" "$here" \
    >"$T/inside.log" 2>&1 && status=0 || status=$?
  cat "$T/inside.log"
  # The session starts with a clean environment: its skip is judged here,
  # where EKX_REQUIRE_ALL is known.
  [ "$status" = 0 ] || { [ "$status" = 77 ] && skip "in the KDE session: $(grep '^SKIP: ' "$T/inside.log" | tail -1)"
    fail "in the KDE session (status $status)"; }
  exit 0
fi

# Inside the session.
T=$2
BUILT=$3
here=$4
E=$T/prefix/bin/ekranix
ps -o sid= $$ | tr -d ' ' >"$T/session"
export XDG_DATA_DIRS=$T/prefix/share:/usr/local/share:/usr/share
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
mkdir -p "$T/shots"

# wait_for WHAT SECONDS COMMAND...: until the command succeeds, bounded.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  until_true -s "$seconds" "$@" >/dev/null 2>&1 || fail "$what: not ready after $seconds s"
}

# Notifications of our own: a server the bus would start (dunst...) shows
# popups that land in the next picture.
/usr/bin/python3 "$here/../e2e/fake_notifications.py" --log "$T/notifications" >"$T/notifications.log" 2>&1 &
wait_for "notification server" 10 owned org.freedesktop.Notifications

kwin_ready() {
  gdbus call --session -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 -m org.freedesktop.DBus.Properties.Get \
    org.kde.KWin.ScreenShot2 Version
}
# start_kwin SOCKET ARGS...: KWin on virtual outputs, once on the bus.
start_kwin() {
  local socket=$1
  shift
  kwin_wayland --virtual "$@" --socket "$socket" --no-lockscreen >"$T/kwin-$socket.log" 2>&1 &
  kwin_pid=$!
  wait_for "KWin" 20 kwin_ready
  export WAYLAND_DISPLAY=$socket
}
start_kwin ekx-kde --width 1920 --height 1080
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE QT_QPA_PLATFORM=wayland
dbus-update-activation-environment WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP QT_QPA_PLATFORM \
  XDG_RUNTIME_DIR XDG_DATA_DIRS XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME HOME PATH
# Its KDE back end where its bus service file says.
"$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.freedesktop.impl.portal.desktop.kde.service)" >"$T/xdpk.log" 2>&1 &
/usr/libexec/xdg-desktop-portal -r >"$T/xdp.log" 2>&1 &
portal_ready() {
  gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
    -m org.freedesktop.DBus.Properties.Get org.freedesktop.portal.Screenshot version
}
wait_for "the desktop portal" 20 portal_ready
# Who asks for which picture.
dbus-monitor --session "type='method_call',interface='org.kde.KWin.ScreenShot2'" \
  "type='method_call',interface='org.freedesktop.portal.Screenshot'" >"$T/calls" 2>&1 &
calls() { grep -c "member=$1" "$T/calls" || true; }

# A picture with a different colour in nearly every pixel, in the program's
# own window: the active window, decorated by KWin.
convert -size 700x500 -seed 7 plasma:fractal -depth 8 "PNG24:$T/bg.png"
# Shown once two pictures of the screen agree and it is not all black
# (the window fades in).
spectacle_shot() { # option file
  rm -f "$2"
  timeout 30 spectacle -b -n "$1" -o "$2" >>"$T/spectacle.log" 2>&1 && [ -s "$2" ]
}
settled() {
  spectacle_shot -f "$T/settle1.png" || return 1
  [ "$(convert "$T/settle1.png" -format '%[fx:maxima]' info:)" != 0 ] || return 1
  sleep 0.5
  spectacle_shot -f "$T/settle2.png" || return 1
  [ "$(compare -metric AE "$T/settle1.png" "$T/settle2.png" null: 2>&1)" = 0 ]
}
show_window() {
  "$E" "$T/bg.png" >"$T/window.log" 2>&1 &
  window_pid=$!
  wait_for "the program's window" 30 settled
}
show_window

# differing A B [FUZZ]: how many pixels differ, the alpha flattened over black.
differing() {
  convert "$1" -background black -flatten "PNG24:$T/flat1.png"
  convert "$2" -background black -flatten "PNG24:$T/flat2.png"
  compare -metric AE ${3:+-fuzz "$3"} "$T/flat1.png" "$T/flat2.png" null: 2>&1 || true
}
marker=$T/marker
# run ARGS...: the installed program, then no new file in the home folder
# (the outputs go to $T/shots, outside it) but KWin's own caches.
home_clean() {
  local left
  left=$(find "$HOME" -newer "$marker" -type f 2>/dev/null | grep -v '/\.cache/mesa_shader_cache/\|/\.cache/ksycoca5' || true)
  [ -z "$left" ] || fail "files left in the home folder: $left"
}
run() {
  touch "$marker"
  sleep 0.01
  timeout 60 "$@" >"$T/out" 2>"$T/err" || fail "$*: $(cat "$T/err")"
  home_clean
}

# -f: the screen, as Plasma's tool reads it, through KWin; no pointer
# without -p (KWin puts it at the output's centre).
before=$(calls CaptureWorkspace)
run "$E" -f -o "$T/shots/f.png"
[ "$(calls CaptureWorkspace)" -gt "$before" ] || fail "-f did not ask KWin"
[ "$(calls Screenshot)" = 0 ] || fail "-f asked the portal"
[ ! -s "$T/err" ] || fail "-f complained: $(cat "$T/err")"
spectacle_shot -f "$T/spectacle-f.png" || fail "spectacle -f"
[ "$(identify -format %wx%h "$T/shots/f.png")" = 1920x1080 ] || fail "-f size"
diff=$(differing "$T/shots/f.png" "$T/spectacle-f.png")
[ "$diff" = 0 ] || fail "-f differs from spectacle's picture in $diff pixels"

# -p: the pointer comes, in a small patch only.
run "$E" -f -p -o "$T/shots/fp.png"
diff=$(differing "$T/shots/f.png" "$T/shots/fp.png")
[ "$diff" -gt 20 ] && [ "$diff" -lt 4000 ] || fail "-p changed $diff pixels"

# -r: that rectangle of spectacle's picture.
run "$E" -r 100,150,640,360 -o "$T/shots/r.png"
convert "$T/spectacle-f.png" -crop 640x360+100+150 +repage "PNG24:$T/want-r.png"
diff=$(differing "$T/shots/r.png" "$T/want-r.png")
[ "$diff" = 0 ] || fail "-r differs in $diff pixels"

# check_active_window: -a is the active window with its frame, as spectacle
# takes it less its translucent shadow (the opaque part of its picture).
check_active_window() {
  local before box diff
  before=$(calls CaptureActiveWindow)
  run "$E" -a -o "$T/shots/a.png"
  [ "$(calls CaptureActiveWindow)" -gt "$before" ] || fail "-a did not ask KWin for the active window"
  ! grep -q 'fenêtre est active' "$T/err" || fail "-a fell back to the screen: $(cat "$T/err")"
  spectacle_shot -a "$T/spectacle-a.png" || fail "spectacle -a"
  box=$(convert "$T/spectacle-a.png" -alpha extract -fill black +opaque white -format %@ info:)
  convert "$T/spectacle-a.png" -crop "$box" +repage "$T/want-a.png"
  [ "$(identify -format %wx%h "$T/shots/a.png")" = "$(identify -format %wx%h "$T/want-a.png")" ] \
    || fail "-a is $(identify -format %wx%h "$T/shots/a.png"), the window $box"
  # Its rounded corners are translucent: premultiplied by KWin, flattened here.
  diff=$(differing "$T/shots/a.png" "$T/want-a.png" 1%)
  [ "$diff" = 0 ] || fail "-a differs from the window in $diff pixels"
  # Not the screen: the window is smaller.
  [ "$(identify -format %w "$T/shots/a.png")" -lt "$(identify -format %w "$T/spectacle-f.png")" ] \
    || fail "-a took the whole screen"
}
check_active_window

# -c: on the clipboard, as another program pastes it.
run "$E" -f -c
timeout 10 wl-paste -t image/png >"$T/pasted.png" 2>"$T/paste.err" || fail "wl-paste: $(cat "$T/paste.err")"
diff=$(differing "$T/pasted.png" "$T/shots/f.png")
[ "$diff" = 0 ] || fail "the clipboard's picture differs in $diff pixels"

# --list-screens: KWin's output, and no picture taken.
before_kwin=$(grep -c 'member=Capture' "$T/calls" || true)
run "$E" --list-screens
grep -q '1920x1080+0+0' "$T/out" || fail "--list-screens: $(cat "$T/out")"
[ "$(grep -c 'member=Capture' "$T/calls" || true)" = "$before_kwin" ] || fail "--list-screens took a picture"
[ "$(calls Screenshot)" = 0 ] || fail "--list-screens asked the portal"

# The build tree's copy is not the installed program: KWin refuses it, and
# the portal gives the screen instead, said on stderr.
# The KDE back end of the portal (5.27) answers a request without its
# dialog by a cancellation in this headless session, with no call to KWin:
# the route is checked, and the picture where the back end gives one.
touch "$marker"
status=0
timeout 60 "$BUILT" -f -o "$T/shots/built.png" >"$T/out" 2>"$T/err" || status=$?
grep -q 'KWin refuse la capture' "$T/err" || fail "no word of KWin's refusal: $(cat "$T/err")"
[ "$(calls Screenshot)" -gt 0 ] || fail "the build tree's copy did not ask the portal"
if [ "$status" = 0 ]; then
  [ "$(identify -format %wx%h "$T/shots/built.png")" = 1920x1080 ] || fail "the portal's -f size"
else
  grep -q 'portail' "$T/err" || fail "build tree's -f: $(cat "$T/err")"
  echo "NOTE: the KDE portal gave no picture: $(tail -1 "$T/err")"
fi

# Two outputs at 200 %: KWin's picture in device pixels, every output
# where --list-screens places it, the window at the scale it is shown.
kill "$window_pid" "$kwin_pid" 2>/dev/null || true
wait "$window_pid" "$kwin_pid" 2>/dev/null || true
wait_for "KWin's end" 10 eval '! owned org.kde.KWin'
start_kwin ekx-kde-2 --width 960 --height 540 --output-count 2 --scale 2
show_window
run "$E" --list-screens
printf '0 Virtual-0 1920x1080+0+0 principal\n1 Virtual-1 1920x1080+1920+0\n' | diff - "$T/out" >/dev/null \
  || fail "--list-screens at 200 %: $(cat "$T/out")"
spectacle_shot -f "$T/spectacle-f.png" || fail "spectacle -f at 200 %"
run "$E" --all-screens -o "$T/shots/all.png"
diff=$(differing "$T/shots/all.png" "$T/spectacle-f.png")
[ "$diff" = 0 ] || fail "--all-screens at 200 % differs from spectacle's picture in $diff pixels"
run "$E" --screen 1 -o "$T/shots/s1.png"
convert "$T/spectacle-f.png" -crop 1920x1080+1920+0 +repage "PNG24:$T/want-s1.png"
diff=$(differing "$T/shots/s1.png" "$T/want-s1.png")
[ "$diff" = 0 ] || fail "--screen 1 at 200 % differs in $diff pixels"
check_active_window

kill "$window_pid" "$kwin_pid" 2>/dev/null || true
echo "kde: ok"
