# SPDX-License-Identifier: GPL-3.0-or-later
# "ekranix FICHIER" under valgrind's memcheck: no byte the program decodes
# from a picture file is left as the memory held it, neither in a refusal
# nor in the working file written for a picture that opens (a run-length
# BMP whose runs skip pixels and stop early). Errors of the X libraries'
# own, which name none of our functions, are not ours to judge.
. "$(dirname "$0")/lib.sh"
binary=$1
command -v valgrind >/dev/null || skip "valgrind is not installed"
# valgrind cannot run a sanitizer build: ctest does not run this test there
# (tests/e2e/CMakeLists.txt), the normal build's run does.
! sanitized "$binary" || skip "a sanitizer build, which valgrind cannot run"
cd "$E2E_TMP"

# memcheck LOG: fails on an error report that names one of our functions.
memcheck() {
  awk '
    /== $/ { if (block ~ /uninitialised|Invalid/ && block ~ /ekx::/) { print block; bad = 1 } block = ""; next }
    { block = block "\n" $0 }
    END { if (block ~ /uninitialised|Invalid/ && block ~ /ekx::/) { print block; bad = 1 } exit bad }' "$1" \
    || fail "memcheck: our code used undefined memory (above)"
}

python3 - <<'PY'
import struct
def bmp(w, h, bpp, comp, pixels, palette):
    off = 14 + 40 + len(palette)
    head = b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, comp, len(pixels), 0, 0, len(palette) // 4, 0)
    return head + info + palette + pixels
table = bytes([30, 20, 10, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0])  # B, G, R, 0
# 5 x 4: row 0 "1 1 1 2 3", row 1 "3 3", a delta to x 4 of row 2, "2", the end.
runs = bytes([3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 2, 3, 0, 2, 2, 1, 1, 2, 0, 1])
open("runs.bmp", "wb").write(bmp(5, 4, 8, 1, runs, table))
# The same picture as plain rows, the pixels the runs skip in colour 0.
rows = [[1, 1, 1, 2, 3], [3, 3, 0, 0, 0], [0, 0, 0, 0, 2], [0, 0, 0, 0, 0]]
open("expected.bmp", "wb").write(bmp(5, 4, 8, 0, b"".join(bytes(r) + b"\0\0\0" for r in rows), table))
# 64 x 64, 24-bit, cut inside its rows.
full = bmp(64, 64, 24, 0, bytes(i * 7 & 255 for i in range(64 * 64 * 3)), b"")
open("cut.bmp", "wb").write(full[:len(full) // 2])
PY

# Refused, under memcheck, before any window.
status=0
(unset DISPLAY; valgrind -q --track-origins=yes --log-file=refused.log "$binary" cut.bmp) 2>stderr || status=$?
[ "$status" = 2 ] || fail "cut.bmp: status $status ($(cat stderr))"
grep -qF "fichier tronqué ou endommagé" stderr || fail "cut.bmp: $(cat stderr)"
memcheck refused.log

# Opened in the window: the working file is written, then the window closed.
start_x 800x600 wm
valgrind -q --track-origins=yes --log-file=opened.log "$binary" "$E2E_TMP/runs.bmp" &
editor=$!
E2E_PIDS+=($editor)
shown=
for _ in $(seq 1 600); do
  for f in "$XDG_RUNTIME_DIR"/ekranix/instance-*/ekranixo.bmp; do [ -s "$f" ] && { shown=$f; break 2; }; done
  kill -0 "$editor" 2>/dev/null || fail "runs.bmp: ended early: $(cat opened.log)"
  sleep 0.2
done
[ -n "$shown" ] || fail "runs.bmp: no working file"
same_pixels "$shown" expected.bmp
win=$(wait_window 'Ekranix 2 Beta 55') || fail "runs.bmp: no window"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
until_true -s 60 gone "$editor" || fail "runs.bmp: still running after close"
memcheck opened.log
echo "open file under memcheck: ok"
