# SPDX-License-Identifier: GPL-3.0-or-later
# The README's run command on a machine without a display: scripts/run.sh
# starts the program on a virtual display of its own and captures it. The
# window must be on that capture every time, not a black screen; a few runs,
# since a window mapped before the window manager is ready is a race.
. "$(dirname "$0")/lib.sh"
binary=$1
script=$(realpath "$(dirname "$0")/../../scripts/run.sh")
unset DISPLAY WAYLAND_DISPLAY
export HOME=$E2E_TMP/home XDG_CONFIG_HOME=$E2E_TMP/home/.config
mkdir -p "$HOME"
for run in 1 2 3 4 5; do
  bash "$script" "$binary" >"$E2E_TMP/run.out" 2>"$E2E_TMP/run.err" || fail "run $run: $(cat "$E2E_TMP/run.err")"
  shot=$(grep '\.png$' "$E2E_TMP/run.out" | tail -1)
  [ -s "$shot" ] || fail "run $run: no capture printed: $(cat "$E2E_TMP/run.out")"
  pngcheck -q "$shot" >/dev/null || fail "run $run: not a PNG"
  # The share of pixels that are not black: the window covers about a
  # tenth of the 1280 × 1024 screen.
  lit=$(convert "$shot" -fill white +opaque black -format '%[fx:mean]' info:)
  awk -v m="$lit" 'BEGIN { exit !(m > 0.05) }' || fail "run $run: the window is not on the capture (lit share $lit)"
  rm -rf "$(dirname "$shot")"
done
echo "run script: ok"
