# SPDX-License-Identifier: GPL-3.0-or-later
# Several screens on the command line: a 1600 × 1000 root with Xvfb's output
# cut to 800 × 600 at the origin (primary) and a virtual monitor set with
# xrandr --setmonitor lower right; --list-screens, --screen by name and by
# number, --all-screens (black where no screen is) and -f with the primary
# screen away from the origin against ImageMagick's reading of the root window.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 1600x1000
out=$E2E_TMP/out
mkdir -p "$out"

xrandr --newmode small 0 800 0 0 0 600 0 0 0
xrandr --addmode screen small
xrandr --fb 1600x1000 --output screen --mode small
xrandr --fb 1600x1000 --output screen --primary # --fb again, or the root shrinks
xrandr --setmonitor DROITE 640/160x480/120+900+400 none

pattern=$E2E_TMP/pattern.png
convert -size 1600x1000 gradient:red-blue \( -size 1600x1000 pattern:checkerboard \) -compose multiply -composite -depth 8 "PNG24:$pattern"
display -window root "$pattern" 2>/dev/null || true # draws, then exits non-zero
xdotool mousemove 850 950
root=$E2E_TMP/root.png
import -window root "PNG24:$root"

crop() { # WxH+X+Y name: that part of the root
  convert "$root" -crop "$1" +repage "PNG24:$E2E_TMP/$2.png"
  echo "$E2E_TMP/$2.png"
}

# The list, in the server's order (xrandr --listmonitors numbers the same way).
listed=$("$binary" --list-screens) || fail "--list-screens failed"
[ "$listed" = "$(printf '0 screen 800x600+0+0 principal\n1 DROITE 640x480+900+400')" ] \
  || fail "--list-screens printed: $listed"

# One screen by name and by number; -f stays the primary one.
while read -r choice geometry; do
  "$binary" --screen "$choice" -o "$out/$choice.png" >/dev/null || fail "--screen $choice failed"
  same_pixels "$out/$choice.png" "$(crop "$geometry" "want-$choice")"
done <<'CASES'
DROITE 640x480+900+400
1 640x480+900+400
screen 800x600+0+0
0 800x600+0+0
CASES
"$binary" -f -o "$out/f.png" >/dev/null || fail "-f failed"
same_pixels "$out/f.png" "$E2E_TMP/want-0.png"

# Every screen together: the bounding rectangle, black between the screens.
"$binary" --all-screens -o "$out/all.png" >/dev/null || fail "--all-screens failed"
convert -size 1540x880 xc:black \
  \( "$root" -crop 800x600+0+0 +repage \) -geometry +0+0 -composite \
  \( "$root" -crop 640x480+900+400 +repage \) -geometry +900+400 -composite "PNG24:$E2E_TMP/all.png"
same_pixels "$out/all.png" "$E2E_TMP/all.png"

# Mistakes in the command: status 1, one line naming the cause, nothing written.
expect_usage() { # "message part" args...
  local text=$1 status=0
  shift
  "$binary" "$@" >/dev/null 2>"$E2E_TMP/stderr" || status=$?
  [ "$status" = 1 ] || fail "ekranix $*: status $status, expected 1"
  grep -qF -- "$text" "$E2E_TMP/stderr" || fail "ekranix $*: said $(cat "$E2E_TMP/stderr")"
}
expect_usage "écran « GAUCHE » inconnu" --screen GAUCHE -o "$out/none.png"
expect_usage "écran « 2 » inconnu" --screen 2 -o "$out/none.png"
expect_usage "une seule capture à la fois" --screen 1 -f -o "$out/none.png"
expect_usage "une seule capture à la fois" --all-screens -r 0,0,10,10 -o "$out/none.png"
expect_usage "donnée plusieurs fois" --screen 0 --screen 1 -o "$out/none.png"
[ ! -e "$out/none.png" ] || fail "a failed command wrote a file"

# The primary screen away from the origin (the virtual monitor made the
# primary one): -f takes its rectangle, not the origin at its size.
xrandr --delmonitor DROITE
xrandr --setmonitor '*DROITE' 640/160x480/120+900+400 none
"$binary" -f -o "$out/f-moved.png" >/dev/null || fail "-f failed with the primary screen at +900+400"
same_pixels "$out/f-moved.png" "$(crop 640x480+900+400 want-moved)"
echo ok
