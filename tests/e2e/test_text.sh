# SPDX-License-Identifier: GPL-3.0-or-later
# The command line's --hide and --text under a real X server: a screen with
# known French text (drawn by ImageMagick), read back on standard output
# and from the clipboard after the program has quit (xclip), a hidden zone
# black in the file and absent from the text.
. "$(dirname "$0")/lib.sh"
binary=$1
command -v xclip >/dev/null || skip "xclip missing"
start_x 1024x768
out=$E2E_TMP/out
mkdir -p "$out"

first="L'élève a noté à côté de la fenêtre déjà ouverte"
second="Le dossier reçu était très précis et bien rangé"
screen=$E2E_TMP/screen.png
convert -size 1024x768 xc:white -font DejaVu-Sans -pointsize 14 -fill black \
  -annotate +40+100 "$first" -annotate +40+300 "$second" -depth 8 "PNG24:$screen"
display -window root "$screen" 2>/dev/null || true

# Standard output: the text alone, no path, even with a file written;
# nothing on standard error (Tesseract and Leptonica keep their notes).
got=$("$binary" -f --text 2>"$E2E_TMP/text.err") || fail "--text failed: $(cat "$E2E_TMP/text.err")"
[ "$got" = "$first

$second" ] || fail "--text read: $got"
[ ! -s "$E2E_TMP/text.err" ] || fail "--text wrote on standard error: $(cat "$E2E_TMP/text.err")"
got=$("$binary" -f -o "$out/with-text.png" --text) || fail "-o --text failed"
[ "$got" = "$first

$second" ] || fail "-o --text printed: $got"
same_pixels "$out/with-text.png" "$screen"
ls "$HOME"/Pictures 2>/dev/null | grep -q . && fail "--text wrote a picture nobody asked for"

# A hidden zone: black in the file, its text read by nobody.
got=$("$binary" -f --hide 0,250,1024,100 -o "$out/hidden.png" --text) || fail "--hide failed"
[ "$got" = "$first" ] || fail "the hidden line was read: $got"
convert "$screen" -fill black -draw "rectangle 0,250 1023,349" "PNG24:$E2E_TMP/hidden.png"
same_pixels "$out/hidden.png" "$E2E_TMP/hidden.png"
# Repeated, in both forms, after -w (in the resized picture's pixels): the
# resized capture with those zones black, the one past the edge cut there.
# (The program's own resize, not ImageMagick's, whose pixels differ.)
"$binary" -f -w 512 --hide 10,10,20,20 --hide 5x6+500+380 -o "$out/small.png" >/dev/null || fail "-w --hide"
"$binary" -f -w 512 -o "$out/small-shown.png" >/dev/null || fail "-w"
convert "$out/small-shown.png" -fill black -draw "rectangle 10,10 29,29" -draw "rectangle 500,380 504,383" \
  "PNG24:$E2E_TMP/small-expected.png"
same_pixels "$out/small.png" "$E2E_TMP/small-expected.png"

# -c --text: the text on the clipboard once we have quit, nothing on standard output.
got=$("$binary" -f -c --text --no-notify) || fail "-c --text failed"
[ -z "$got" ] || fail "-c --text printed: $got"
clip=$(timeout 10 xclip -o -selection clipboard -t UTF8_STRING) || fail "xclip read nothing"
[ "$clip" = "$first

$second" ] || fail "clipboard: $clip"
xclip -o -selection clipboard -t TARGETS | grep -qx 'image/png' && fail "-c --text also offered the picture"

# A blank screen: no text, said on standard error; the clipboard left alone.
convert -size 1024x768 xc:white "PNG24:$E2E_TMP/blank.png"
display -window root "$E2E_TMP/blank.png" 2>/dev/null || true
got=$("$binary" -f --text 2>"$E2E_TMP/err") || fail "--text on a blank screen failed"
[ -z "$got" ] || fail "text read on a blank screen: $got"
grep -q "aucun texte reconnu" "$E2E_TMP/err" || fail "no word about the blank screen: $(cat "$E2E_TMP/err")"
"$binary" -f -c --text --no-notify 2>/dev/null || fail "-c --text on a blank screen failed"
[ "$(timeout 10 xclip -o -selection clipboard -t UTF8_STRING)" = "$first

$second" ] || fail "a blank screen's text replaced the clipboard"

# Usage errors.
for args in "--hide 1,2,3" "--hide 0,0,0,5" "-o - --text"; do
  set +e
  # shellcheck disable=SC2086
  "$binary" -f $args >/dev/null 2>&1
  status=$?
  set -e
  [ "$status" = 1 ] || fail "ekranix -f $args: status $status, not 1"
done
echo PASS
