#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process captures, Ekranix's command line side by side with scrot,
# under Xvfb. Not part of ctest: run it by hand on a quiet machine.
#   tests/bench/cli_vs_scrot.sh BINARY [ROUNDS] [SIZES]
# SIZES defaults to "1920x1080 3840x2160".
# Needs: xvfb, imagemagick (convert, display), scrot, python3, fonts-dejavu-core.
# Two screens are shown in turn: a screenshot-like one (windows of text, a
# gradient, a picture) and a photo-like one (a noisy plasma, what a photo
# or a busy wallpaper gives a PNG writer). Each round runs the two programs
# one after the other, alternating which goes first, so that a change of
# load hits both alike; the table gives the medians, the ratio of the
# medians and the median of the rounds' own ratios, and the files' sizes.
. "$(dirname "$0")/lib.sh"
binary=$(realpath "$1")
rounds=${2:-20}
sizes=${3:-"1920x1080 3840x2160"}

# screen KIND WxH OUT: the background picture.
screen() {
  local kind=$1 size=$2 out=$3 w h s t
  w=${size%x*} h=${size#*x} s=$(( ${size%x*} / 1920 ))
  [ "$s" -ge 1 ] || s=1
  if [ "$kind" = photo ]; then
    convert -size "$size" -seed 7 plasma:fractal -blur 0x$((2 * s)) -seed 7 -attenuate 0.4 \
      +noise Gaussian -depth 8 "PNG24:$out"
    return
  fi
  t=$(mktemp -d -p "$work")
  local lines=()
  for i in $(seq 36); do
    lines+=(-annotate +$((4 * s))+$((17 * i * s))
      "Ligne $i : lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor $((i * 7919 % 1000))")
  done
  convert -size $((1000 * s))x$((640 * s)) xc:white -fill '#202020' -font DejaVu-Sans -pointsize $((13 * s)) \
    "${lines[@]}" "$t/text.png"
  convert -size $((500 * s))x$((400 * s)) -seed 3 plasma:green-blue "$t/pic.png"
  convert -size "$size" gradient:'#1d3b5a-#4a7aa8' \
    -fill '#f4f4f4' -draw "rectangle $((60 * s)),$((40 * s)) $((1160 * s)),$((740 * s))" \
    -fill '#3465a4' -draw "rectangle $((60 * s)),$((40 * s)) $((1160 * s)),$((70 * s))" \
    "$t/text.png" -geometry +$((70 * s))+$((90 * s)) -composite \
    -fill '#fafafa' -draw "rectangle $((700 * s)),$((300 * s)) $((1800 * s)),$((1020 * s))" \
    -fill '#555753' -draw "rectangle $((700 * s)),$((300 * s)) $((1800 * s)),$((330 * s))" \
    "$t/text.png" -geometry +$((710 * s))+$((350 * s)) -composite \
    "$t/pic.png" -geometry +$((1250 * s))+$((450 * s)) -composite \
    -fill '#2e3436' -draw "rectangle 0,$((h - 40 * s)) $w,$h" \
    -depth 8 "PNG24:$out"
  rm -rf "$t"
}

time_us() { # command...: wall time in microseconds
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}

printf '%-10s %-10s %-7s %10s %10s %7s %7s %10s %10s\n' size screen job ekranix scrot ratio rounds "ekr bytes" "scrot bytes"
for size in $sizes; do
  bench_x "$size"
  for kind in screenshot photo; do
    screen "$kind" "$size" "$work/bg.png"
    # ImageMagick's default limits silently refuse a 4K root picture.
    display -limit memory 1GiB -limit map 2GiB -limit area 1GP -window root "$work/bg.png" 2>/dev/null || true
    jobs=(png)
    [ "$kind" = screenshot ] && jobs=(bmp jpg90 png)
    for job in "${jobs[@]}"; do
      case $job in
        bmp) ours=("$binary" --no-notify -f -o "$work/e.bmp"); theirs=(scrot -o "$work/s.bmp"); e=$work/e.bmp s=$work/s.bmp ;;
        jpg90) ours=("$binary" --no-notify -f -q 90 -o "$work/e.jpg"); theirs=(scrot -o -q 90 "$work/s.jpg"); e=$work/e.jpg s=$work/s.jpg ;;
        png) ours=("$binary" --no-notify -f -o "$work/e.png"); theirs=(scrot -o "$work/s.png"); e=$work/e.png s=$work/s.png ;;
      esac
      "${ours[@]}" >/dev/null; "${theirs[@]}" >/dev/null # warm-up
      : >"$work/ours"; : >"$work/theirs"
      for r in $(seq "$rounds"); do
        if [ $((r % 2)) = 1 ]; then
          time_us "${ours[@]}" >>"$work/ours"; time_us "${theirs[@]}" >>"$work/theirs"
        else
          time_us "${theirs[@]}" >>"$work/theirs"; time_us "${ours[@]}" >>"$work/ours"
        fi
      done
      same=""
      if [ "$job" = jpg90 ]; then cmp -s "$e" "$s" && same=" identical" || same=" differ"; fi
      python3 - "$size" "$kind" "$job" "$work/ours" "$work/theirs" "$(stat -c %s "$e")" "$(stat -c %s "$s")" "$same" <<'PY'
import statistics, sys
size, kind, job, a, b, ea, sb, same = sys.argv[1:]
a = [int(x) / 1000 for x in open(a)]
b = [int(x) / 1000 for x in open(b)]
ma, mb = statistics.median(a), statistics.median(b)
paired = statistics.median(x / y for x, y in zip(a, b))
print(f"{size:10} {kind:10} {job:7} {ma:8.1f}ms {mb:8.1f}ms {ma / mb:7.2f} {paired:7.2f} {int(ea):10} {int(sb):10}{same}")
PY
    done
  done
  kill "${pids[-1]}"
  unset 'pids[-1]'
done
echo "ratio: median of Ekranix over median of scrot; rounds: median of each round's own ratio."
