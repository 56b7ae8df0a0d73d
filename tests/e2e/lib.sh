# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for end-to-end tests: a private X server (and window manager) of
# their own, stopped at the end; a private working folder.
set -euo pipefail

E2E_PIDS=()
E2E_TMP=$(mktemp -d)
chmod 700 "$E2E_TMP"
e2e_cleanup() {
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${E2E_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# skip WHY: the test cannot run here; ctest shows it skipped. A run that
# installed every tool first (scripts/test.sh) fails instead.
skip() {
  [ "${EKX_REQUIRE_ALL:-}" != 1 ] || fail "skipped after every tool was installed: $*"
  echo "SKIP: $*"
  exit 77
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
  grep -q 'libasan\|libubsan' <<<"$libs"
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
    for _ in $(seq 1 100); do wm_ready && break; sleep 0.1; done
    wm_ready || fail "openbox did not start on $DISPLAY"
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
