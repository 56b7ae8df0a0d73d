# SPDX-License-Identifier: GPL-3.0-or-later
# The command line of the real program under a real X server: every capture
# option against a known pattern on the screen, every output format read
# back by an independent reader (ImageMagick, pngcheck, djpeg), numbered
# names, the clipboard after the program has quit, and the window with -e.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 1024x768 wm
out=$E2E_TMP/out
mkdir -p "$out"

pattern=$E2E_TMP/pattern.png
convert -size 1024x768 gradient:red-blue \( -size 1024x768 pattern:checkerboard \) -compose multiply -composite -depth 8 "PNG24:$pattern"
display -window root "$pattern" 2>/dev/null || true # draws, then exits non-zero
# The pointer away from every rectangle we compare (except the -p case).
xdotool mousemove 1000 750

crop() { # WxH+X+Y name: that part of the pattern
  convert "$pattern" -crop "$1" +repage "PNG24:$E2E_TMP/$2.png"
  echo "$E2E_TMP/$2.png"
}
run() { # args...: runs the program, which must succeed and print the path it wrote
  local printed
  printed=$("$binary" "$@") || fail "ekranix $* failed with status $?"
  echo "$printed"
}

# -f: the whole screen; -r: a rectangle, also reaching past the screen's edge (black there).
[ "$(run -f -o "$out/full.png")" = "$out/full.png" ] || fail "-f: printed path"
pngcheck -q "$out/full.png" >/dev/null || fail "-f: pngcheck"
same_pixels "$out/full.png" "$pattern"
run -r 100,50,300,200 -o "$out/region.png" >/dev/null
same_pixels "$out/region.png" "$(crop 300x200+100+50 region)"
run --region 1000,700,40,30 -o "$out/edge.png" >/dev/null
convert "$pattern" -crop 24x68+1000+700 +repage -background black -extent 40x30 "PNG24:$E2E_TMP/edge.png"
same_pixels "$out/edge.png" "$E2E_TMP/edge.png"

# Every format, read back by another program.
run -r 100,50,300,200 -o "$out/region.bmp" >/dev/null
same_pixels "$out/region.bmp" "$E2E_TMP/region.png"
identify -format '%m %wx%h' "$out/region.bmp" | grep -q '^BMP3\? 300x200' || fail "bmp: $(identify "$out/region.bmp")"
for ext in jpg jpeg JPG; do
  run -r 100,50,300,200 -q 95 -o "$out/region.$ext" >/dev/null
  djpeg -pnm "$out/region.$ext" >"$E2E_TMP/region.ppm" || fail "djpeg .$ext"
  psnr=$(compare -metric PSNR "$E2E_TMP/region.ppm" "$E2E_TMP/region.png" null: 2>&1 || true)
  awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 > 25) }' || fail ".$ext: PSNR $psnr"
done
# -q sets the quality; without it, the settings file's quality applies.
run -r 100,50,300,200 -q 10 -o "$out/q10.jpg" >/dev/null
[ "$(stat -c %s "$out/q10.jpg")" -lt "$(stat -c %s "$out/region.jpg")" ] || fail "-q 10 not smaller than -q 95"
mkdir -p "$XDG_CONFIG_HOME/ekranix"
printf '[Options]\njpg_compression=10\n' >"$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
run -r 100,50,300,200 -o "$out/default.jpg" >/dev/null
cmp -s "$out/default.jpg" "$out/q10.jpg" || fail "the settings' JPEG quality was not used"
rm "$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
# --png8: an indexed PNG, at most 256 colours of the halftone palette.
run -r 100,50,300,200 --png8 -o "$out/p8.png" >/dev/null
pngcheck -v "$out/p8.png" | grep -q 'palette' || fail "--png8: $(pngcheck "$out/p8.png")"
[ "$(identify -format %k "$out/p8.png")" -le 256 ] || fail "--png8: too many colours"
# "-": PNG on standard output, nothing else there.
"$binary" -r 100,50,300,200 -o - >"$E2E_TMP/stdout.png" || fail "-o -"
pngcheck -q "$E2E_TMP/stdout.png" >/dev/null || fail "-o -: not a PNG alone"
same_pixels "$E2E_TMP/stdout.png" "$E2E_TMP/region.png"
# slurp's "X,Y WxH": the same rectangle.
run -r "100,50 300x200" -o "$out/slurp.png" >/dev/null
same_pixels "$out/slurp.png" "$E2E_TMP/region.png"
# --hide: in the captured picture's pixels, before -w scales it (the left
# half black, the right half as the plain resize has it).
run -r 100,50,300,200 -w 150 -o "$out/w150.png" >/dev/null
run -r 100,50,300,200 --hide 0,0,150,200 -w 150 -o "$out/hidden-w.png" >/dev/null
[ "$(convert "$out/hidden-w.png" -crop 70x100+0+0 +repage -format '%[fx:maxima]' info:)" = 0 ] \
  || fail "--hide before -w: the left half is not black"
convert "$out/hidden-w.png" -crop 70x100+80+0 +repage "PNG24:$E2E_TMP/hidden-right.png"
convert "$out/w150.png" -crop 70x100+80+0 +repage "PNG24:$E2E_TMP/plain-right.png"
same_pixels "$E2E_TMP/hidden-right.png" "$E2E_TMP/plain-right.png"
# Cut by the capture's edge: hidden where it lies, said; missing the
# capture: a usage error, nothing written.
run -r 100,50,300,200 --hide 250,150,100,100 -o "$out/cut.png" >/dev/null 2>"$E2E_TMP/cut.err"
grep -q "dépasse la capture (300 × 200 pixels) : seul 250,150,50,50 est masqué" "$E2E_TMP/cut.err" \
  || fail "--hide cut by the edge: $(cat "$E2E_TMP/cut.err")"
[ "$(convert "$out/cut.png" -crop 50x50+250+150 +repage -format '%[fx:maxima]' info:)" = 0 ] || fail "cut zone not black"
status=0
"$binary" -r 100,50,300,200 --hide 300,0,10,10 -o "$out/miss.png" >/dev/null 2>"$E2E_TMP/miss.err" || status=$?
[ "$status" = 1 ] || fail "--hide outside the capture: status $status"
grep -q "hors de la capture (300 × 200 pixels) : rien n'a été écrit" "$E2E_TMP/miss.err" \
  || fail "--hide outside the capture: $(cat "$E2E_TMP/miss.err")"
[ ! -e "$out/miss.png" ] || fail "--hide outside the capture: a file was written"
# --pixelate beside --hide: a mosaic where it is asked, the black zone
# black, the rest as the plain capture.
run -r 100,50,300,200 -o "$out/plain.png" >/dev/null
run -r 100,50,300,200 --pixelate 20,30,120,40 --hide 140,30,60,40 -o "$out/pix-a.png" >/dev/null
[ "$(convert "$out/pix-a.png" -crop 120x40+20+30 +repage -format '%k' info:)" -gt 1 ] \
  || fail "--pixelate: one flat colour, not a mosaic"
[ "$(convert "$out/pix-a.png" -crop 60x40+140+30 +repage -format '%[fx:maxima]' info:)" = 0 ] \
  || fail "--hide beside --pixelate: not black"
convert "$out/pix-a.png" -fill black -draw 'rectangle 20,30 199,69' "PNG24:$E2E_TMP/pix-rest.png"
convert "$out/plain.png" -fill black -draw 'rectangle 20,30 199,69' "PNG24:$E2E_TMP/plain-rest.png"
same_pixels "$E2E_TMP/pix-rest.png" "$E2E_TMP/plain-rest.png"
# --png-level: each level a valid file of the same pixels, to a file, to
# standard output and indexed; the level reaches the writer (0 stores).
for level in 0 1 6 12; do
  run -r 100,50,300,200 --png-level $level -o "$out/level$level.png" >/dev/null
  pngcheck -q "$out/level$level.png" >/dev/null || fail "--png-level $level: pngcheck"
  same_pixels "$out/level$level.png" "$E2E_TMP/region.png"
done
[ "$(stat -c %s "$out/level0.png")" -gt $(($(stat -c %s "$out/level12.png") * 2)) ] \
  || fail "--png-level 0 is not stored: $(stat -c %s "$out/level0.png") against $(stat -c %s "$out/level12.png")"
"$binary" -r 100,50,300,200 --png-level 12 -o - >"$E2E_TMP/stdout12.png" || fail "--png-level 12 -o -"
pngcheck -q "$E2E_TMP/stdout12.png" >/dev/null || fail "--png-level 12 -o -: pngcheck"
same_pixels "$E2E_TMP/stdout12.png" "$E2E_TMP/region.png"
run -r 100,50,300,200 --png8 --png-level 0 -o "$out/p8level0.png" >/dev/null
pngcheck -v "$out/p8level0.png" | grep -q 'palette' || fail "--png8 --png-level 0: not indexed"
same_pixels "$out/p8level0.png" "$out/p8.png"

# -w: the width asked, the height in proportion (MulDiv: 123 × 200 / 300 = 82).
run -r 100,50,300,200 -w 123 -o "$out/small.bmp" >/dev/null
[ "$(identify -format %wx%h "$out/small.bmp")" = 123x82 ] || fail "-w: $(identify "$out/small.bmp")"
# Against an independent resize, loosely (the exact pixels are the resampler's own tests).
convert "$E2E_TMP/region.png" -resize '123x82!' "$E2E_TMP/small.png"
rmse=$(compare -metric RMSE "$out/small.bmp" "$E2E_TMP/small.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
awk -v e="$rmse" 'BEGIN { exit !(e + 0 < 0.15) }' || fail "-w: far from a plain resize (RMSE $rmse)"

# -a: the focused window with its frame.
xmessage -geometry 300x120+200+150 "fenêtre de test" &
E2E_PIDS+=($!)
target=$(wait_window '^xmessage$') || fail "no test window"
xdotool windowactivate --sync "$target"
sleep 0.3
read -r l r t b <<<"$(xprop -id "$target" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
eval "$(xwininfo -id "$target" | awk -F: '{gsub(/ /, "", $2)} /Absolute upper-left X/{print "wx="$2} /Absolute upper-left Y/{print "wy="$2} /Width/{print "ww="$2} /Height/{print "wh="$2}')"
import -window root -crop "$((ww + l + r))x$((wh + t + b))+$((wx - l))+$((wy - t))" +repage "$E2E_TMP/window.png"
run -a -o "$out/window.png" >/dev/null
same_pixels "$out/window.png" "$E2E_TMP/window.png"
kill "${E2E_PIDS[-1]}"
sleep 0.3

# -p: the pointer drawn in, only when asked.
xdotool mousemove 500 400
sleep 0.2
run -r 480,380,64,64 -o "$out/nopointer.png" >/dev/null
same_pixels "$out/nopointer.png" "$(crop 64x64+480+380 pointer)"
run -r 480,380,64,64 -p -o "$out/pointer.png" >/dev/null
diff=$(compare -metric AE "$out/pointer.png" "$E2E_TMP/pointer.png" null: 2>&1 || true)
[ "$diff" -gt 20 ] || fail "-p: no pointer in the capture ($diff pixels differ)"
xdotool mousemove 1000 750

# -d: the screen as it is once the delay has passed, not when the command started.
convert -size 1024x768 xc:'#3366cc' "PNG24:$E2E_TMP/blue.png"
"$binary" -d 3 -r 10,10,50,50 -o "$out/delayed.png" >/dev/null &
delayed=$!
display -window root "$E2E_TMP/blue.png" 2>/dev/null || true
wait "$delayed" || fail "-d failed"
[ "$(convert "$out/delayed.png" -format '%[hex:p{0,0}]' info:)" = 3366CC ] || fail "-d: captured before the delay"
display -window root "$pattern" 2>/dev/null || true

# --folder/--name: numbered, in the settings' format, never replacing a file.
shots=$E2E_TMP/shots
mkdir -p "$shots"
[ "$(run -r 0,0,20,20 --folder "$shots" --name cap)" = "$shots/cap_001.png" ] || fail "first number"
[ "$(run -r 0,0,20,20 --folder "$shots" --name cap)" = "$shots/cap_002.png" ] || fail "second number"
echo keep >"$shots/cap_003.png"
[ "$(run -r 0,0,20,20 --folder "$shots" --name cap)" = "$shots/cap_004.png" ] || fail "a taken number was not skipped"
[ "$(cat "$shots/cap_003.png")" = keep ] || fail "a file was replaced"
pngcheck -q "$shots/cap_001.png" "$shots/cap_004.png" >/dev/null || fail "numbered PNGs"
printf '[Options]\npng_256=0\njpg=1\njpg_compression=80\n' >"$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
[ "$(run -r 0,0,20,20 --folder "$shots" --name cap)" = "$shots/cap_001.jpg" ] || fail "settings' format"
djpeg "$shots/cap_001.jpg" >/dev/null || fail "numbered JPEG"
printf '[Options]\npng_256=0\nbmp=1\n' >"$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
[ "$(run -r 0,0,20,20 --folder "$shots" --name cap)" = "$shots/cap_001.bmp" ] || fail "BMP in the settings"
# Several formats true: the one the settings window shows (the last it checks).
printf '[Options]\npng_256=1\nbmp=1\n' >"$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
[ "$(run -r 0,0,20,20 --folder "$shots" --name multi)" = "$shots/multi_001.bmp" ] || fail "png_256 and bmp: not BMP"
printf '[Options]\npng_256=1\npng_8=1\n' >"$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
[ "$(run -r 0,0,20,20 --folder "$shots" --name multi)" = "$shots/multi_001.png" ] || fail "png_256 and png_8"
pngcheck -v "$shots/multi_001.png" | grep -q palette || fail "png_256 and png_8: not the 8-bit PNG"
# None chosen: said, nothing written.
printf '[Options]\npng_256=0\n' >"$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
status=0
"$binary" -r 0,0,20,20 --folder "$shots" --name none >"$E2E_TMP/none.out" 2>"$E2E_TMP/none.err" || status=$?
[ "$status" = 2 ] || fail "no format chosen: status $status"
grep -q "aucun format d'enregistrement" "$E2E_TMP/none.err" || fail "no format chosen: $(cat "$E2E_TMP/none.err")"
[ -z "$(ls "$shots" | grep '^none')" ] || fail "no format chosen: a file was written"
rm "$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
# A folder that is not there yet is made, parents included.
[ "$(run -r 0,0,20,20 --folder "$shots/new/deeper" --name cap)" = "$shots/new/deeper/cap_001.png" ] \
  || fail "--folder not made"
# -o and --folder together: both written, both printed.
[ "$(run -r 0,0,20,20 -o "$out/both.bmp" --folder "$shots" --name both | wc -l)" = 2 ] || fail "two paths"

# File names are bytes: one that is not UTF-8 names that very file, and
# is printed as it is; one with a line break is printed quoted on one line.
latin1=$(printf 'caf\351')
[ "$(run -r 0,0,20,20 -o "$out/$latin1.png")" = "$out/$latin1.png" ] || fail "non-UTF-8 name: printed path"
[ -f "$out/$latin1.png" ] || fail "non-UTF-8 name: not that file: $(ls "$out" | od -c | head -3)"
pngcheck -q "$out/$latin1.png" >/dev/null || fail "non-UTF-8 name: not a PNG"
mkdir "$E2E_TMP/$latin1"
[ "$(run -r 0,0,20,20 --folder "$E2E_TMP/$latin1" --name "$latin1")" = "$E2E_TMP/$latin1/${latin1}_001.png" ] \
  || fail "non-UTF-8 folder and base"
broken="$out/new
line.png"
printed=$(run -r 0,0,20,20 -o "$broken")
[ -f "$broken" ] || fail "name with a line break: not written under its name"
[ "$(printf '%s' "$printed" | wc -l)" = 0 ] || fail "name with a line break: printed on several lines: $printed"
[ "$(eval "printf '%s' $printed")" = "$broken" ] || fail "name with a line break: $printed does not read back"
# A failed write of the printed path is a failure.
status=0
"$binary" -r 0,0,20,20 -o "$out/devfull.png" >/dev/full 2>"$E2E_TMP/devfull.err" || status=$?
[ "$status" = 2 ] || fail "stdout on /dev/full: status $status"
grep -q 'sortie standard' "$E2E_TMP/devfull.err" || fail "stdout on /dev/full: $(cat "$E2E_TMP/devfull.err")"

# -c: still on the clipboard once the command has exited.
[ -z "$("$binary" -r 100,50,300,200 -c)" ] || fail "-c printed something"
xclip -selection clipboard -o -t image/png >"$E2E_TMP/clip.png" || fail "nothing on the clipboard"
same_pixels "$E2E_TMP/clip.png" "$E2E_TMP/region.png"
xclip -selection clipboard -o -t TARGETS | grep -q image/bmp || fail "no image/bmp target"

# -s: a zone dragged on the frozen screen; Escape cancels with nothing written.
"$binary" -s -o "$out/zone.png" >"$E2E_TMP/zone.out" &
picker=$!
wait_window '^Ekranix - zone$' >/dev/null || fail "-s: no overlay"
sleep 0.5
xdotool mousemove 300 250 mousedown 1 mousemove 200 200 mousemove 120 100 mouseup 1
wait "$picker" || fail "-s failed"
[ "$(cat "$E2E_TMP/zone.out")" = "$out/zone.png" ] || fail "-s: printed path"
same_pixels "$out/zone.png" "$(crop 180x150+120+100 zone)"
"$binary" -s -o "$out/cancelled.png" 2>"$E2E_TMP/cancel.err" &
picker=$!
wait_window '^Ekranix - zone$' >/dev/null || fail "-s: no overlay for Escape"
sleep 0.5
xdotool key Escape
status=0
wait "$picker" || status=$?
[ "$status" = 1 ] || fail "Escape: status $status"
[ ! -e "$out/cancelled.png" ] || fail "Escape: a file was written"
grep -q 'annulée' "$E2E_TMP/cancel.err" || fail "Escape: message $(cat "$E2E_TMP/cancel.err")"

# -e: the window opens on the capture.
"$binary" -r 100,50,300,200 -e &
editor=$!
E2E_PIDS+=($editor)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "-e: no window"
file=$(working_file ekranixo.bmp) || fail "-e: no working file"
same_pixels "$file" "$E2E_TMP/region.png"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
until_true -s 5 gone "$editor" || fail "-e: still running after close"
echo "cli: ok"
