# SPDX-License-Identifier: GPL-3.0-or-later
# A picture copied by the real program stays on the clipboard after the
# program has quit (no clipboard manager here): xclip still reads it, pixel
# for pixel the captured desktop.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 800x600 wm

pattern=$E2E_TMP/pattern.png
convert -size 800x600 gradient:yellow-navy -depth 8 "PNG24:$pattern"
display -window root "$pattern" 2>/dev/null || true # draws, then exits non-zero

"$binary" &
app=$!
E2E_PIDS+=($app)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "no main window"
sleep 0.5

click_button "$win" 3   # the desktop
until_true -s 10 eval 'ls "$XDG_RUNTIME_DIR"/ekranix/instance-*/ekranixo.bmp >/dev/null 2>&1' || true
sleep 0.5
click_button "$win" 171 # copy
until_true -s 5 eval 'xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q image/png' || true

xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
until_true -s 10 gone "$app" || fail "still running after close"

xclip -o -selection clipboard -t image/png > "$E2E_TMP/after.png" || fail "nothing on the clipboard after quit"
diff=$(compare -metric AE "$E2E_TMP/after.png" "$pattern" null: 2>&1) || true
[ "$diff" = 0 ] || fail "the clipboard differs from the desktop in $diff pixels"
xclip -o -selection clipboard -t image/bmp > "$E2E_TMP/after.bmp" || fail "no BMP after quit"
diff=$(compare -metric AE "$E2E_TMP/after.bmp" "$pattern" null: 2>&1) || true
[ "$diff" = 0 ] || fail "the BMP differs from the desktop in $diff pixels"
[ -z "$(ls -A "$XDG_RUNTIME_DIR/ekranix")" ] || fail "files left in the working folder: $(ls "$XDG_RUNTIME_DIR/ekranix")"
echo "handoff clipboard: ok"
