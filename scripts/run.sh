#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Ekranix in Release and starts it.
# Without any display, starts it on a private virtual display and captures
# that screen with its own command line (ekranix -f -o FILE.png), which
# prints the path of the PNG it wrote; then says how to use it for real.
#   scripts/run.sh [BINARY]   BINARY: an ekranix already built, run instead
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
if [ -n "${1:-}" ]; then
  binary=$(realpath "$1")
else
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DEKRANIX_TESTS=OFF -DEKRANIX_BENCH=OFF >/dev/null
  cmake --build build-release --target ekranix
  binary=$PWD/build-release/src/ekranix
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$binary"
fi

shot=$(mktemp -d)/ekranix-virtual-screen.png
runtime=$(mktemp -d)
chmod 700 "$runtime"
pids=()
# The program first, the display last, each waited for: a program still
# ending while its runtime folder goes fails the removal (and, under set -e,
# the script) and says its display died.
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$runtime" || true
}
trap cleanup EXIT

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1280x1024x24 -noreset -nolisten tcp 4>"$fifo" >/dev/null 2>&1 &
pids+=($!)
read -r num < "$fifo"
rm -f "$fifo"
export DISPLAY=:$num XDG_RUNTIME_DIR=$runtime
openbox >/dev/null 2>&1 &
pids+=($!)
# A window mapped before the window manager runs is never shown: start the
# program only once openbox has announced itself on the root window (its
# check window exists and names itself).
wm_window() { # window: the id its _NET_SUPPORTING_WM_CHECK names
  xprop -id "$1" _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p'
}
wm_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')
  [ -n "$check" ] && [ "$(wm_window "$check")" = "$check" ]
}
for _ in $(seq 1 100); do wm_ready && break; sleep 0.1; done
wm_ready || { echo "Le gestionnaire de fenêtres (openbox) n'a pas démarré." >&2; exit 1; }
"$binary" &
pids+=($!)
for _ in $(seq 1 100); do
  xdotool search --name 'Ekranix 2 Beta 55' >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool search --name 'Ekranix 2 Beta 55' >/dev/null 2>&1 || { echo "La fenêtre d'Ekranix n'est pas apparue." >&2; exit 1; }
sleep 1
# A real capture through the command line, the window on the screen.
written=$("$binary" --fullscreen --output "$shot")
cat <<MSG
Aucun affichage : Ekranix a démarré sur un écran virtuel privé (Xvfb :$num).
Capture de cet écran par « ekranix --fullscreen --output », fenêtre d'Ekranix comprise :
$written
Sur un vrai bureau (session X11), lancez : $binary
(ou ce script depuis un terminal de la session graphique).
MSG
