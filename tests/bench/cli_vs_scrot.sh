#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process captures, Ekranix's command line side by side with scrot,
# under Xvfb. Not part of ctest: run it by hand on a quiet machine.
#   tests/bench/cli_vs_scrot.sh BINARY [ROUNDS]
# Needs: xvfb, imagemagick, scrot, hyperfine, python3.
# Each round runs the two programs one after the other (alternating, so
# that a change of load on the machine hits both alike), then prints the
# median and mean per job; hyperfine figures follow for reference. PNG is
# reported next to deflate alone (zlib level 9 on the same pixels), which
# bounds it.
set -euo pipefail
binary=$(realpath "$1")
rounds=${2:-30}
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

time_ms() { # command...: wall time in ms
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}

for size in 1920x1080 3840x2160; do
  fifo=$work/fifo
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 5 -screen 0 "${size}x24" -noreset -nolisten tcp 5>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  read -r num <"$fifo"
  export DISPLAY=:$num
  # A picture with detail everywhere, as a desktop has.
  convert -size "$size" -seed 7 plasma:fractal -depth 8 "PNG24:$work/bg.png"
  display -window root "$work/bg.png" 2>/dev/null || true

  echo "== $size"
  for job in bmp jpg90 png; do
    case $job in
      bmp) ours=("$binary" -f -o "$work/e.bmp"); theirs=(scrot -o "$work/s.bmp") ;;
      jpg90) ours=("$binary" -f -q 90 -o "$work/e.jpg"); theirs=(scrot -o -q 90 "$work/s.jpg") ;;
      png) ours=("$binary" -f -o "$work/e.png"); theirs=(scrot -o "$work/s.png") ;;
    esac
    "${ours[@]}" >/dev/null; "${theirs[@]}" >/dev/null # warm-up
    : >"$work/ours" ; : >"$work/theirs"
    for _ in $(seq "$rounds"); do
      time_ms "${ours[@]}" >>"$work/ours"
      time_ms "${theirs[@]}" >>"$work/theirs"
    done
    python3 - "$job" "$work/ours" "$work/theirs" <<'PY'
import statistics, sys
job, a, b = sys.argv[1], [int(x) / 1000 for x in open(sys.argv[2])], [int(x) / 1000 for x in open(sys.argv[3])]
print(f"{job:6} ekranix median {statistics.median(a):7.1f} ms mean {statistics.mean(a):7.1f}   "
      f"scrot median {statistics.median(b):7.1f} ms mean {statistics.mean(b):7.1f}")
PY
  done
  # Deflate alone at level 9 on the raw pixels, the floor of any PNG writer.
  convert "$work/bg.png" "rgb:$work/raw"
  python3 - "$work/raw" <<'PY'
import sys, time, zlib
data = open(sys.argv[1], "rb").read()
t = time.perf_counter(); zlib.compress(data, 9); t = time.perf_counter() - t
print(f"deflate level 9 alone on the same pixels: {t * 1000:.1f} ms")
PY
  hyperfine -N -w 2 -r 10 "$binary -f -o $work/e.bmp" "scrot -o $work/s.bmp" \
    "$binary -f -q 90 -o $work/e.jpg" "scrot -o -q 90 $work/s.jpg" 2>&1 | grep -E 'Benchmark|Time'
  kill "${pids[-1]}"
  unset 'pids[-1]'
done
