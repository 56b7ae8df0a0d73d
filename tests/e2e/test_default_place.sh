# SPDX-License-Identifier: GPL-3.0-or-later
# A capture with no destination, as the Print key runs it: a dated name in
# the user's Pictures folder (user-dirs.dirs, else ~/Pictures), in the
# settings' format, its path printed; both ways of writing a region.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 320x240
pattern=$E2E_TMP/pattern.png
convert -size 320x240 gradient:red-blue -depth 8 "PNG24:$pattern"
display -window root "$pattern" 2>/dev/null || true

stamp='Capture_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}'
capture() { # expected-folder extension args...: runs, checks the printed path, prints it
  local folder=$1 ext=$2 printed
  shift 2
  printed=$("$binary" "$@") || fail "ekranix $*: status $?"
  [ "$(printf '%s\n' "$printed" | wc -l)" = 1 ] || fail "ekranix $*: printed '$printed'"
  [[ "$printed" =~ ^"$folder"/${stamp}(-[0-9]+)?\.$ext$ ]] || fail "ekranix $*: wrote '$printed', not in $folder"
  [ -s "$printed" ] || fail "ekranix $*: '$printed' is not there"
  echo "$printed"
}

# Nothing configured: ~/Pictures, made when missing.
[ ! -e "$HOME/Pictures" ] || fail "HOME not fresh"
full=$(capture "$HOME/Pictures" png -f --no-notify)
same_pixels "$full" "$pattern"
pngcheck -q "$full" >/dev/null || fail "not a PNG: $full"

# The folder the desktop names, with a space and an escaped quote in it;
# the settings' format.
mkdir -p "$XDG_CONFIG_HOME/ekranix"
printf '# written by xdg-user-dirs-update\nXDG_PICTURES_DIR="$HOME/Mes \\"images\\""\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
printf '[Options]\npng_256=0\njpg=0\nbmp=1\npng_8=0\n' >"$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
bmp=$(capture "$HOME/Mes \"images\"" bmp -r 10,20,40,30 --no-notify)
convert "$pattern" -crop 40x30+10+20 +repage "PNG24:$E2E_TMP/crop.png"
same_pixels "$bmp" "$E2E_TMP/crop.png"
identify -format '%m %wx%h' "$bmp" | grep -q '^BMP3\? 40x30' || fail "bmp: $(identify "$bmp")"
# The geometry form names the same rectangle.
geometry=$(capture "$HOME/Mes \"images\"" bmp -r 40x30+10+20 --no-notify)
[ "$geometry" != "$bmp" ] || fail "the second capture replaced the first"
cmp -s "$geometry" "$bmp" || fail "40x30+10+20 and 10,20,40,30 differ"

# A Pictures folder whose parent is missing is a failure, nothing captured.
printf 'XDG_PICTURES_DIR="/nonexistent-ekranix/Images"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
status=0
"$binary" -f --no-notify >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr" || status=$?
[ "$status" = 2 ] || fail "missing parent: status $status"
grep -qF "« /nonexistent-ekranix/Images »" "$E2E_TMP/stderr" || fail "missing parent: $(cat "$E2E_TMP/stderr")"
[ ! -s "$E2E_TMP/stdout" ] || fail "missing parent: printed a path"
echo "default place: ok"
