# SPDX-License-Identifier: GPL-3.0-or-later
# "ekranix FICHIER": a PNG, JPEG or BMP file opens in the window, to
# annotate; what cannot be read is said on one line, status 2, no window.
. "$(dirname "$0")/lib.sh"
binary=$1
cd "$E2E_TMP"

# Refused before any window: these need no display.
unset DISPLAY
printf 'pas une image\n' >notes.png
# A whole, valid PNG of 40000 × 1 black pixels (too wide for the program).
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"\0" + b"\0" * 3 * 40000
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 40000, 1, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open("big.png", "wb").write(png)
PY
pngcheck -q big.png >/dev/null || fail "big.png is not a valid PNG"
# Files cut inside their pixel data, and a progressive JPEG of thousands of
# empty scans: refused at once, in French, with nothing from the libraries.
convert -size 64x64 plasma:fractal -seed 7 PNG24:noise.png
convert noise.png BMP3:noise.bmp
convert noise.png -quality 95 noise.jpg
head -c 154 noise.bmp >cut.bmp
head -c "$(( $(stat -c %s noise.png) / 2 ))" noise.png >cut.png
head -c "$(( $(stat -c %s noise.jpg) * 2 / 3 ))" noise.jpg >cut.jpg
python3 - <<'PY'
import struct
bmp = bytearray(open("noise.bmp", "rb").read()[:60])
bmp[18:26] = struct.pack("<ii", 1000, 1000)
open("short.bmp", "wb").write(bytes(bmp))
# 8 x 8 grey, one-code Huffman tables: a DC scan, then 5000 AC scans that
# each hold a single end-of-band code.
j = b"\xff\xd8" + b"\xff\xdb\x00\x43\x00" + b"\x01" * 64
j += b"\xff\xc2\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00"
for table in (0x00, 0x10):
    j += b"\xff\xc4\x00\x14" + bytes([table, 1]) + b"\x00" * 15 + b"\x00"
j += b"\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00\x7f"
j += b"\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00\x7f" * 5000
open("scans.jpg", "wb").write(j + b"\xff\xd9")
PY
mkfifo fifo.png
convert -size 4x4 xc:red PNG24:red.png
mkdir folder.png
expect() { # status "message part" args...
  local want=$1 text=$2 status=0
  shift 2
  "$binary" "$@" >stdout 2>stderr </dev/null || status=$?
  [ "$status" = "$want" ] || fail "ekranix $*: status $status, expected $want ($(cat stderr))"
  [ "$(wc -l <stderr)" = 1 ] || fail "ekranix $*: not one line: $(cat stderr)"
  grep -qF -- "$text" stderr || fail "ekranix $*: message '$(cat stderr)' lacks '$text'"
  [ ! -s stdout ] || fail "ekranix $*: wrote to standard output"
}
while IFS='|' read -r status text args; do
  [ -n "$status" ] || continue
  # shellcheck disable=SC2086 # the arguments are split on purpose
  expect "$status" "$text" $args
done <<'TABLE'
2|impossible d'ouvrir « missing.png » : |missing.png
2|« notes.png » : ce n'est pas une image PNG, JPEG ou BMP|notes.png
2|« big.png » : l'image fait 40000 × 1 pixels|big.png
2|« fifo.png » : ce n'est pas un fichier ordinaire|fifo.png
2|« short.bmp » : image BMP illisible, fichier tronqué ou endommagé.|short.bmp
2|« cut.bmp » : image BMP illisible, fichier tronqué ou endommagé.|cut.bmp
2|« cut.png » : image PNG illisible, fichier tronqué ou endommagé.|cut.png
2|« cut.jpg » : image JPEG illisible, fichier tronqué ou endommagé.|cut.jpg
2|« scans.jpg » : image JPEG progressive en plus de 100 passes|scans.jpg
2|« folder.png » : ce n'est pas un fichier ordinaire|folder.png
2|aucun affichage|red.png
1|argument inattendu « a.png »|-f a.png
TABLE

# Each format, whatever its name says, shown as it is (the JPEG loosely).
start_x 800x600 wm
convert -size 120x90 gradient:orange-navy -depth 8 "PNG24:$E2E_TMP/picture.png"
convert "$E2E_TMP/picture.png" BMP3:"$E2E_TMP/picture.bmp"
convert "$E2E_TMP/picture.png" -quality 100 "$E2E_TMP/picture.jpg"
cp "$E2E_TMP/picture.bmp" "$E2E_TMP/bmp-named.png"
for file in picture.png picture.jpg bmp-named.png; do
  rm -rf "$XDG_RUNTIME_DIR/ekranix"
  "$binary" "$E2E_TMP/$file" &
  editor=$!
  E2E_PIDS+=($editor)
  win=$(wait_window 'Ekranix 2 Beta 55') || fail "$file: no window"
  shown=$(working_file ekranixo.bmp) || fail "$file: no working file"
  if [ "$file" = picture.jpg ]; then
    psnr=$(compare -metric PSNR "$shown" "$E2E_TMP/picture.png" null: 2>&1 || true)
    awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 > 35) }' || fail "$file: PSNR $psnr"
  else
    same_pixels "$shown" "$E2E_TMP/picture.png"
  fi
  xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
  until_true -s 5 gone "$editor" || fail "$file: still running after close"
done
# Several files, as a file manager may hand them: the first one opens, and
# the program says the others were left.
rm -rf "$XDG_RUNTIME_DIR/ekranix"
"$binary" "$E2E_TMP/picture.png" "$E2E_TMP/notes.png" missing.png 2>"$E2E_TMP/several.err" &
editor=$!
E2E_PIDS+=($editor)
win=$(wait_window 'Ekranix 2 Beta 55') || fail "several files: no window ($(cat "$E2E_TMP/several.err"))"
shown=$(working_file ekranixo.bmp) || fail "several files: no working file"
same_pixels "$shown" "$E2E_TMP/picture.png"
grep -qF "3 fichiers donnés : seul le premier, « $E2E_TMP/picture.png », est ouvert." "$E2E_TMP/several.err" \
  || fail "several files: said '$(cat "$E2E_TMP/several.err")'"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
echo "open file: ok"
