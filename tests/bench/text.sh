#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The text of a 1920×1080 screen of a text editor, whole process
# (`ekranix -f --text`), under Xvfb. Not part of ctest: run it by hand on a
# quiet machine.
#   tests/bench/text.sh BINARY [ROUNDS]
# Prints each round's time, the median, and how many of the screen's words
# came back.
. "$(dirname "$0")/lib.sh"
binary=$(realpath "$1")
rounds=${2:-7}

# An editor: 60 lines of French and English code comments and prose in a
# monospaced 13-pixel font, a grey margin of line numbers.
python3 - "$work/text.txt" <<'PY'
import random, sys
words = ("le programme capture l'écran de la fenêtre active et enregistre l'image dans le dossier "
         "the screen window error message dialog could not open file because permission denied "
         "réglages presse-papiers déjà été après // return nullptr; if (width > 0) int main() {").split()
random.seed(7)
lines = [' '.join(random.choice(words) for _ in range(random.randint(4, 16))) for _ in range(60)]
open(sys.argv[1], 'w').write('\n'.join(lines))
PY
convert -size 1920x1080 xc:white -fill '#eeeeee' -draw 'rectangle 0,0 48,1080' \
  -font DejaVu-Sans-Mono -pointsize 13 -fill black -annotate +60+24 "$(cat "$work/text.txt")" \
  -fill '#888888' -annotate +8+24 "$(seq 1 60)" "PNG24:$work/editor.png"

bench_x 1920x1080
display -window root "$work/editor.png" 2>/dev/null || true

times=()
for i in $(seq 1 "$rounds"); do
  start=$(date +%s.%N)
  "$binary" -f --text >"$work/got.txt"
  end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc)
  times+=("$t")
  printf 'round %d: %.2f s\n' "$i" "$t"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "median: %.2f s\n", a[int((NR + 1) / 2)] }'
expected=$(tr -s ' \n' '\n\n' <"$work/text.txt" | grep -c .)
found=$(tr -s ' \n' '\n\n' <"$work/got.txt" | grep -cxFf <(tr -s ' \n' '\n\n' <"$work/text.txt") || true)
echo "words: $found of $expected read back as written"
