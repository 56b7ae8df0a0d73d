# SPDX-License-Identifier: GPL-3.0-or-later
# A scaled desktop (Xft.dpi 192: 200 %, 144: 150 %): the zone overlay of -s
# shows the screen one to one, so a zone dragged between two device pixels
# is exactly that part of the screen, odd coordinates included, checked
# against ImageMagick's reading of the root window.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 1280x1024
out=$E2E_TMP/out
mkdir -p "$out"

pattern=$E2E_TMP/pattern.png
convert -size 1280x1024 gradient:red-blue \( -size 1280x1024 pattern:checkerboard \) -compose multiply -composite -depth 8 "PNG24:$pattern"
display -window root "$pattern" 2>/dev/null || true # draws, then exits non-zero
root=$E2E_TMP/root.png


# dpi from-x from-y to-x to-y: the zone between those device pixels.
while read -r dpi x1 y1 x2 y2; do
  echo "Xft.dpi: $dpi" | xrdb -merge
  xdotool mousemove 5 5
  import -window root "PNG24:$root"
  "$binary" -s -o "$out/zone-$dpi.png" >/dev/null &
  picker=$!
  wait_window '^Ekranix - zone$' >/dev/null || fail "$dpi: no overlay"
  sleep 0.5
  # The overlay covers the whole screen: its far corner is on it.
  xdotool mousemove 1279 1023
  [ "$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')" = "$(xdotool search --name '^Ekranix - zone$' | head -1)" ] \
    || fail "$dpi: the overlay does not reach the screen's far corner"
  xdotool mousemove "$x1" "$y1" mousedown 1 mousemove $(((x1 + x2) / 2)) $(((y1 + y2) / 2)) mousemove "$x2" "$y2" mouseup 1
  wait "$picker" || fail "$dpi: -s failed"
  w=$((x2 > x1 ? x2 - x1 : x1 - x2)) h=$((y2 > y1 ? y2 - y1 : y1 - y2))
  l=$((x1 < x2 ? x1 : x2)) t=$((y1 < y2 ? y1 : y2))
  convert "$root" -crop "${w}x${h}+$l+$t" +repage "PNG24:$E2E_TMP/want-$dpi.png"
  same_pixels "$out/zone-$dpi.png" "$E2E_TMP/want-$dpi.png"
done <<'CASES'
192 200 200 800 600
192 801 599 201 203
144 200 200 800 600
144 201 201 803 599
CASES
echo ok
