#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Wayland desktop capture (request to picture, whole process) side by
# side with grim, in a headless sway session with the desktop portal. Not
# part of ctest: run it by hand on a quiet machine.
#   tests/bench/wayland_vs_grim.sh BINARY [ROUNDS] [SIZE]
# Rounds alternate the programs, so that a change of load hits all alike;
# the median and mean per job are printed. On sway Ekranix runs grim
# itself and reads its PPM from a pipe; ekranix-portal takes the portal's
# route (no grim on its PATH), whose wlr back end runs grim and writes a PNG
# that Ekranix then decodes. BMP and PPM outputs show the capture without
# our PNG encoding; ekranix-bmp-quiet leaves out the desktop notification
# (grim shows none).
. "$(dirname "$0")/../e2e/wayland_lib.sh"
rounds=${2:-20}
size=${3:-1920x1080}
wl_prepare "$1" "$size"

cat >"$T/bench.sh" <<EOF2
wl_start $size
wl_start_portals
time_ms() {
  local t0 t1
  t0=\$(date +%s%N)
  "\$@" >/dev/null 2>&1
  t1=\$(date +%s%N)
  echo \$(((t1 - t0) / 1000000))
}
for job in ekranix-png ekranix-bmp ekranix-bmp-quiet ekranix-portal grim-png grim-ppm; do : >"\$T/\$job"; done
mkdir -p "\$T/nogrim"
"\$T/bin/ekranix" -f -o "\$T/e.png" >/dev/null 2>&1; grim "\$T/g.png" # warm-up
for _ in \$(seq $rounds); do
  time_ms "\$T/bin/ekranix" -f -o "\$T/e.png" >>"\$T/ekranix-png"
  time_ms grim "\$T/g.png" >>"\$T/grim-png"
  time_ms "\$T/bin/ekranix" -f -o "\$T/e.bmp" >>"\$T/ekranix-bmp"
  time_ms grim -t ppm "\$T/g.ppm" >>"\$T/grim-ppm"
  time_ms "\$T/bin/ekranix" -f --no-notify -o "\$T/e.bmp" >>"\$T/ekranix-bmp-quiet"
  time_ms env PATH="\$T/nogrim" "\$T/bin/ekranix" -f -o "\$T/e.bmp" >>"\$T/ekranix-portal"
done
EOF2
wl_run bench.sh
echo "== $size, $rounds rounds (ms)"
for job in ekranix-png grim-png ekranix-bmp ekranix-bmp-quiet grim-ppm ekranix-portal; do
  sort -n "$T/$job" | awk -v job="$job" '{ v[NR] = $1; s += $1 } END {
    printf "%-12s median %5d  mean %7.1f\n", job, (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), s / NR }'
done
