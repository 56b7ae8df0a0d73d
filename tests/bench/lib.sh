# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the benchmarks run by hand: a private folder $work with the
# home and runtime folders of the run, and Xvfb; all that was started
# ($pids) is ended and the folder removed at the end.
set -euo pipefail
work=$(mktemp -d)
pids=()
bench_cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap bench_cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

# bench_x WIDTHxHEIGHT: Xvfb of that size on a free display, the last of $pids.
bench_x() {
  local fifo=$work/displayfd num
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 5 -screen 0 "$1x24" -noreset -nolisten tcp 5>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  read -r num <"$fifo"
  export DISPLAY=:$num
}
