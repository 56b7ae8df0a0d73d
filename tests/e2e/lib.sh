# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for end-to-end tests: a private X server (and window manager) of
# their own, stopped at the end; a private working folder.
# A script that runs inside a session a test started sources it with
# E2E_HELPERS_ONLY=1: the functions alone, no folder, no trap, its shell
# options left as they are.
if [ -z "${E2E_HELPERS_ONLY:-}" ]; then
  set -euo pipefail
  E2E_PIDS=()
  E2E_TMP=$(mktemp -d)
  chmod 700 "$E2E_TMP"
  trap e2e_cleanup EXIT
fi
e2e_cleanup() {
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${E2E_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$E2E_TMP"
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# skip WHY: the test cannot run here; ctest shows it skipped. A run that
# installed every tool first (scripts/test.sh) fails instead.
skip() {
  [ "${EKX_REQUIRE_ALL:-}" != 1 ] || fail "skipped after every tool was installed: $*"
  echo "SKIP: $*"
  exit 77
}

# until_true [-s SECONDS] COMMAND...: runs the command every tenth of a
# second until it succeeds (status 0), for 15 seconds unless told; status 1
# if it never did.
until_true() {
  local tenths=150
  if [ "$1" = -s ]; then
    tenths=$(($2 * 10))
    shift 2
  fi
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# until_still TRIES PAUSE FILE SHOOT...: the screen pictured by
# `SHOOT... FILE` again and again, PAUSE seconds apart, until two pictures
# running are alike, the last left in FILE; status 1 if they never were.
until_still() {
  local tries=$1 pause=$2 file=$3 again
  shift 3
  again="${file%.*}-again.${file##*.}"
  "$@" "$file" || return 1
  for _ in $(seq "$tries"); do
    sleep "$pause"
    "$@" "$again" || return 1
    cmp -s "$file" "$again" && return 0
    mv "$again" "$file"
  done
  return 1
}

# gone PID: that process has ended (a zombie has).
gone() { [ ! -e "/proc/$1" ] || [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = Z ]; }

# owned NAME: the bus (the session's) has a connection owning that name.
owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# end_session SID [FOLDER]: ends every process of that session id, whoever
# started it (a bus activates services itself): by pid, then with -9 what is
# left. FOLDER, the session's, goes too, unless WL_KEEP is set (kept with
# its logs, for a look after a failure); a file system left mounted in it
# (the document portal's, of a killed session) is unmounted first.
session_pids() { ps -e -o pid=,sid= | awk -v s="$1" '$2 == s { print $1 }'; }
end_session() {
  local sid=$1 folder=${2:-} pids mount
  if [ -n "$sid" ]; then
    for _ in $(seq 30); do
      pids=$(session_pids "$sid")
      [ -n "$pids" ] || break
      # shellcheck disable=SC2086
      kill $pids 2>/dev/null || true
      sleep 0.1
    done
    pids=$(session_pids "$sid")
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
  fi
  [ -n "$folder" ] || return 0
  if [ -n "${WL_KEEP:-}" ]; then
    echo "kept $folder" >&2
    return 0
  fi
  awk -v d="$folder/" 'index($2, d) == 1 { print $2 }' /proc/mounts 2>/dev/null | while read -r mount; do
    fusermount3 -u "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
  done
  rm -rf "$folder"
}

# private_bus [LISTEN]: a session bus of the test's own, which can start no
# service, listening where told (a socket in $E2E_TMP unless told); its
# address exported, its pid in $bus_pid.
private_bus() {
  cat >"$E2E_TMP/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>${1:-unix:dir=$E2E_TMP}</listen>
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
  bus_pid=$!
  E2E_PIDS+=($bus_pid)
  read -r DBUS_SESSION_BUS_ADDRESS <"$E2E_TMP/bus-address"
  export DBUS_SESSION_BUS_ADDRESS
}

# running_copies BINARY: the pids of that program still running for this
# test (its folder in their environment), one a line.
running_copies() {
  local p real
  real=$(readlink -f "$1")
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$real" ] || continue
    grep -qa "$E2E_TMP" "$p/environ" 2>/dev/null && echo "${p#/proc/}"
  done
  return 0
}

# same_pixels FILE EXPECTED: the two pictures hold the same pixels (ImageMagick).
same_pixels() { # file expected
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$diff" = 0 ] || fail "$1 differs from $2 in $diff pixels"
}

# sanitized BINARY: a build with AddressSanitizer or UBSan, whose memory
# use and whose leak checker (which cannot run under strace) differ.
# (ldd's whole output read first: grep -q leaving early would fail the
# pipeline, under pipefail, for a sanitized build.)
sanitized() {
  local libs
  libs=$(ldd "$1" 2>/dev/null) || true
  grep -q 'libasan\|libtsan\|libubsan' <<<"$libs"
}

# build_deb BINARY: the Debian package CPack builds from that program's
# build tree, made in a private folder; its path in $deb.
build_deb() {
  local build
  build=$(dirname "$(dirname "$(realpath "$1")")")
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_TMP/deb" >"$E2E_TMP/cpack.log" 2>&1 \
    || fail "cpack: $(cat "$E2E_TMP/cpack.log")"
  deb=$(echo "$E2E_TMP"/deb/ekranix_*.deb)
  [ -f "$deb" ] || fail "no package in $E2E_TMP/deb"
}

# file_shims: builds the preloaded shims of file_shims.c as $SHIMS. A
# sanitized build wants its runtime first among the libraries: that check
# is turned off from here on.
file_shims() {
  SHIMS=$E2E_TMP/file_shims.so
  cc -shared -fPIC -O1 -o "$SHIMS" "$(dirname "${BASH_SOURCE[0]}")/file_shims.c" -ldl \
    || fail "cannot build the preloaded shims"
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
}

# fake_opener: the desktop's program for pictures and folders, as GIO finds
# it (a desktop entry, the default in mimeapps.list), recording in
# $E2E_TMP/opened every path it is asked to open.
fake_opener() {
  unset XDG_CURRENT_DESKTOP
  export XDG_DATA_HOME=$HOME/.local/share
  mkdir -p "$E2E_TMP/bin" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/opened"\n' "$E2E_TMP" >"$E2E_TMP/bin/opener"
  chmod +x "$E2E_TMP/bin/opener"
  printf '[Desktop Entry]\nType=Application\nName=Opener\nExec=%s %%f\nMimeType=image/png;inode/directory;\n' \
    "$E2E_TMP/bin/opener" >"$XDG_DATA_HOME/applications/opener.desktop"
  printf '[Default Applications]\nimage/png=opener.desktop\ninode/directory=opener.desktop\n' \
    >"$XDG_CONFIG_HOME/mimeapps.list"
}

# start_x [WIDTHxHEIGHT] [wm]: Xvfb on a free display, openbox when asked.
start_x() {
  local size=${1:-1280x1024} fifo=$E2E_TMP/displayfd
  mkfifo "$fifo"
  Xvfb -displayfd 5 -screen 0 "${size}x24" -noreset -nolisten tcp 5>"$fifo" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  local num
  read -r num < "$fifo"
  export DISPLAY=:$num
  export XDG_RUNTIME_DIR=$E2E_TMP/runtime HOME=$E2E_TMP/home XDG_CONFIG_HOME=$E2E_TMP/home/.config
  mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  if [ "${2:-}" = wm ]; then
    openbox >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    # A window mapped before the manager runs is never managed (no frame,
    # no focus): nothing starts before it has announced itself.
    until_true -s 10 wm_ready || fail "openbox did not start on $DISPLAY"
  fi
}

# Whether a window manager has announced itself: the root's
# _NET_SUPPORTING_WM_CHECK names a window that exists and names itself
# (a dead manager leaves the root's property behind).
wm_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')
  [ -n "$check" ] || return 1
  [ "$(xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')" = "$check" ]
}

# wait_window NAME: prints the id of the first window with that name.
wait_window() {
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# capture_burst BINARY: ten small captures in two seconds, each waited for.
capture_burst() {
  local burst=() n p
  for n in $(seq 10); do
    "$1" -r 0,0,10,10 -o "$E2E_TMP/burst$n.png" >/dev/null &
    burst+=($!)
    E2E_PIDS+=($!)
    sleep 0.2
  done
  for p in "${burst[@]}"; do wait "$p" || fail "burst: a capture failed"; done
}

# working_file NAME: waits until the running instance has its working file
# NAME (not empty) and prints its path.
working_file() {
  local f
  for _ in $(seq 1 100); do
    for f in "$XDG_RUNTIME_DIR"/ekranix/instance-*/"$1"; do [ -s "$f" ] && { echo "$f"; return 0; }; done
    sleep 0.1
  done
  return 1
}

# click_in WINDOW X Y: a left click at that point of the window's client
# area, placed by the server from the window itself: whatever frame the
# manager draws (a title bar's height follows its font), and never from
# `xdotool getwindowgeometry`, which counts a reparenting manager's frame
# twice.
click_in() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# click_button WINDOW LEFT: a click on the main window's toolbar button
# whose left edge is LEFT pixels into the client area.
click_button() { click_in "$1" $(($2 + 20)) 20; }
