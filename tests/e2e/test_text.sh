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
# Repeated, in both forms, with -w: the zones are the captured picture's
# pixels, hidden before the resize, so the file is the resize of a screen
# where they are black (the program's own resize, not ImageMagick's). The
# second one passes the bottom edge: cut there, and said.
"$binary" -f -w 512 --hide 20,20,40,40 --hide 10x12+1000+760 -o "$out/small.png" >/dev/null \
  2>"$E2E_TMP/small.err" || fail "-w --hide"
grep -q "seul 1000,760,10,8 est masqué" "$E2E_TMP/small.err" || fail "the cut zone unsaid: $(cat "$E2E_TMP/small.err")"
convert "$screen" -fill black -draw "rectangle 20,20 59,59" -draw "rectangle 1000,760 1009,767" \
  "PNG24:$E2E_TMP/blacked.png"
display -window root "$E2E_TMP/blacked.png" 2>/dev/null || true
"$binary" -f -w 512 -o "$out/small-expected.png" >/dev/null || fail "-w"
same_pixels "$out/small.png" "$out/small-expected.png"
display -window root "$screen" 2>/dev/null || true

# -c --text: the text on the clipboard once we have quit, nothing on standard output.
got=$("$binary" -f -c --text --no-notify) || fail "-c --text failed"
[ -z "$got" ] || fail "-c --text printed: $got"
clip=$(timeout 10 xclip -o -selection clipboard -t UTF8_STRING) || fail "xclip read nothing"
[ "$clip" = "$first

$second" ] || fail "clipboard: $clip"
xclip -o -selection clipboard -t TARGETS | grep -qx 'image/png' && fail "-c --text also offered the picture"

# A picture file's text, no capture: printed, or with -c copied; a file
# beside a capture option is still unexpected.
got=$("$binary" "$screen" --text 2>"$E2E_TMP/file.err") || fail "FILE --text failed: $(cat "$E2E_TMP/file.err")"
[ "$got" = "$first

$second" ] || fail "FILE --text read: $got"
printf 'autre chose' | xclip -selection clipboard
got=$("$binary" --text -c --no-notify "$screen") || fail "FILE --text -c failed"
[ -z "$got" ] || fail "FILE -c --text printed: $got"
[ "$(timeout 10 xclip -o -selection clipboard -t UTF8_STRING)" = "$first

$second" ] || fail "FILE -c --text: not on the clipboard"
status=0
"$binary" "$screen" --text -f >/dev/null 2>"$E2E_TMP/file-f.err" || status=$?
[ "$status" = 1 ] && grep -q "argument inattendu" "$E2E_TMP/file-f.err" || fail "FILE --text -f: status $status"

# A blank screen: no text, said on standard error; the clipboard left alone.
convert -size 1024x768 xc:white "PNG24:$E2E_TMP/blank.png"
display -window root "$E2E_TMP/blank.png" 2>/dev/null || true
got=$("$binary" -f --text 2>"$E2E_TMP/err") || fail "--text on a blank screen failed"
[ -z "$got" ] || fail "text read on a blank screen: $got"
grep -q "aucun texte reconnu" "$E2E_TMP/err" || fail "no word about the blank screen: $(cat "$E2E_TMP/err")"
"$binary" -f -c --text --no-notify 2>/dev/null || fail "-c --text on a blank screen failed"
[ "$(timeout 10 xclip -o -selection clipboard -t UTF8_STRING)" = "$first

$second" ] || fail "a blank screen's text replaced the clipboard"

# The languages: --lang eng reads an English line; without --lang, those of
# the settings file; one not installed is refused by name with the installed
# ones listed (a usage error for --lang), before any capture.
english="The quick brown fox jumps over the lazy dog"
convert -size 1024x768 xc:white -font DejaVu-Sans -pointsize 14 -fill black -annotate +40+100 "$english" \
  -depth 8 "PNG24:$E2E_TMP/english.png"
display -window root "$E2E_TMP/english.png" 2>/dev/null || true
got=$("$binary" -f --text --lang eng 2>"$E2E_TMP/lang.err") || fail "--lang eng failed: $(cat "$E2E_TMP/lang.err")"
[ "$got" = "$english" ] || fail "--lang eng read: $got"
[ ! -s "$E2E_TMP/lang.err" ] || fail "--lang eng said: $(cat "$E2E_TMP/lang.err")"
mkdir -p "$XDG_CONFIG_HOME/ekranix"
printf '[Options]\nlangues_texte=qqq\n' >"$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
status=0
"$binary" -f --text >/dev/null 2>"$E2E_TMP/setting.err" || status=$?
[ "$status" != 0 ] && grep -q "« qqq »" "$E2E_TMP/setting.err" && grep -q "langues_texte" "$E2E_TMP/setting.err" \
  || fail "a setting not installed: status $status, $(cat "$E2E_TMP/setting.err")"
got=$("$binary" -f --text --lang eng) && [ "$got" = "$english" ] || fail "--lang did not win over the setting: $got"
rm "$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
for args in "--lang xyz" "--lang eng+xyz" "--lang fra++eng"; do
  status=0
  # shellcheck disable=SC2086
  "$binary" -f --text $args >/dev/null 2>"$E2E_TMP/xyz.err" || status=$?
  [ "$status" = 1 ] || fail "ekranix -f --text $args: status $status, not 1"
  grep -q "xyz\|fra++eng" "$E2E_TMP/xyz.err" || fail "$args: not named: $(cat "$E2E_TMP/xyz.err")"
done
status=0
"$binary" -f --text --lang xyz >/dev/null 2>"$E2E_TMP/xyz.err" || status=$?
grep -q "langues installées : .*eng.*fra" "$E2E_TMP/xyz.err" || fail "installed languages unlisted: $(cat "$E2E_TMP/xyz.err")"
# The default with only English installed: read in English, the missing
# French said on standard error.
mkdir -p "$E2E_TMP/tessdata"
ln -s "$(ls /usr/share/tesseract-ocr/*/tessdata/eng.traineddata | head -1)" "$E2E_TMP/tessdata/"
got=$(TESSDATA_PREFIX=$E2E_TMP/tessdata LC_ALL=fr_FR.UTF-8 "$binary" -f --text 2>"$E2E_TMP/half.err") \
  || fail "English alone failed: $(cat "$E2E_TMP/half.err")"
[ "$got" = "$english" ] || fail "English alone read: $got"
grep -q "fra n'est pas installée (paquet tesseract-ocr-fra)" "$E2E_TMP/half.err" \
  || fail "the missing French unsaid: $(cat "$E2E_TMP/half.err")"
display -window root "$screen" 2>/dev/null || true

# Usage errors.
for args in "--hide 1,2,3" "--hide 0,0,0,5" "-o - --text" "--lang eng"; do
  set +e
  # shellcheck disable=SC2086
  "$binary" -f $args >/dev/null 2>&1
  status=$?
  set -e
  [ "$status" = 1 ] || fail "ekranix -f $args: status $status, not 1"
done
echo PASS
