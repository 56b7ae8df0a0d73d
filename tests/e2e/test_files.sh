# SPDX-License-Identifier: GPL-3.0-or-later
# Files and processes of the real program: the clipboard helper's hidden
# entry, files the user has protected or linked, kills during a numbered
# save, and the limit on picture size.
. "$(dirname "$0")/lib.sh"
binary=$1
start_x 640x480
cd "$E2E_TMP"
convert -size 640x480 plasma:fractal -depth 8 "PNG24:$E2E_TMP/noise.png"
display -window root "$E2E_TMP/noise.png" 2>/dev/null || true

# 1. The helper's entry acts on nothing but a file an instance made for it.
echo notes >notes.txt
private=$XDG_RUNTIME_DIR/ekranix/instance-AAAAAA
mkdir -p -m 700 "$XDG_RUNTIME_DIR/ekranix" "$private"
ln -s "$E2E_TMP/notes.txt" "$private/clipboard-AAAAAA"
cp notes.txt "$private/clipboard-BBBBBB"
chmod 600 "$private/clipboard-BBBBBB"
for args in "$E2E_TMP/notes.txt" "notes.txt" "$E2E_TMP/notes.txt 3" "$private/clipboard-AAAAAA" \
  "$private/clipboard-BBBBBB abc" "$private/clipboard-BBBBBB 1" "$private/clipboard-BBBBBB 3 4"; do
  status=0
  # shellcheck disable=SC2086 # the arguments are split on purpose
  "$binary" --serve-clipboard $args 3</dev/null || status=$?
  [ "$status" = 1 ] || fail "--serve-clipboard $args: status $status"
  [ "$(cat notes.txt)" = notes ] || fail "--serve-clipboard $args: notes.txt touched"
  [ -L "$private/clipboard-AAAAAA" ] && [ -f "$private/clipboard-BBBBBB" ] \
    || fail "--serve-clipboard $args: a file of the folder touched"
done
rm -rf "$private"

# 2. The helper of "-c" leaves the caller's folder (a USB stick must be
# unmountable) and nothing of ours stays behind once another program takes
# the clipboard.
mkdir stick
(cd stick && "$binary" -c -r 0,0,32,24) || fail "-c failed"
helper=
for p in $(pgrep -f -- '--serve-clipboard' || true); do
  tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && helper=$p
done
[ -n "$helper" ] || fail "no clipboard helper running"
[ "$(readlink "/proc/$helper/cwd")" = / ] || fail "the helper stays in $(readlink "/proc/$helper/cwd")"
xclip -o -selection clipboard -t image/png >clip.png || fail "nothing on the clipboard"
[ "$(identify -format '%wx%h' clip.png)" = 32x24 ] || fail "wrong picture on the clipboard"
echo other | xclip -i -selection clipboard -loops 1 &
E2E_PIDS+=($!)
until_true -s 10 gone "$helper" || fail "the helper still runs after losing the clipboard"
[ -z "$(ls -A "$XDG_RUNTIME_DIR/ekranix")" ] || fail "left in the working folder: $(ls -AR "$XDG_RUNTIME_DIR/ekranix")"

# 3. A link given with -o stays a link to a file that is now the capture.
mkdir shots
ln -s shots/real.png link.png
"$binary" -r 0,0,16,16 -o link.png >/dev/null || fail "-o link.png failed"
[ -L link.png ] || fail "the link was replaced by a file"
pngcheck -q shots/real.png >/dev/null || fail "the link's target is not the capture"

# A file the user protected (chmod 444) is refused, as for any program the
# user runs; this needs an ordinary user, as tests run as root.
id ekxtest >/dev/null 2>&1 || useradd -M -r -s /usr/sbin/nologin ekxtest >/dev/null 2>&1 || true
if id ekxtest >/dev/null 2>&1; then
  userdir=$E2E_TMP/user
  mkdir "$userdir"
  chmod 755 "$E2E_TMP"
  cp "$binary" "$userdir/ekranix"
  chown -R ekxtest "$userdir"
  runuser -u ekxtest -- sh -c "echo keep >'$userdir/protected.png' && chmod 444 '$userdir/protected.png'"
  status=0
  runuser -u ekxtest -- env -u XDG_RUNTIME_DIR HOME="$userdir" DISPLAY="$DISPLAY" \
    "$userdir/ekranix" -r 0,0,16,16 -o "$userdir/protected.png" >/dev/null 2>err.txt || status=$?
  chmod 700 "$E2E_TMP"
  [ "$status" = 2 ] || fail "a protected file: status $status ($(cat err.txt))"
  grep -q "protégé en écriture" err.txt || fail "a protected file: message '$(cat err.txt)'"
  [ "$(cat "$userdir/protected.png")" = keep ] || fail "the protected file was replaced"
  [ "$(stat -c %a "$userdir/protected.png")" = 444 ] || fail "the protected file's mode changed"
else
  # The other cases still run; the test as a whole shows as skipped.
  skipped="no ordinary user can be made (useradd): the protected-file case was not run"
fi

# 4. Killed while it writes a numbered file: no empty or partial numbered
# file, no hidden temporary file. A preloaded writev stalls on the file's
# data so that the kill lands there every time.
asan_options=${ASAN_OPTIONS:-}
file_shims

for mode in unnamed fallback; do
  folder=$E2E_TMP/burst-$mode
  mkdir "$folder"
  export EKX_NO_TMPFILE=
  [ "$mode" = fallback ] && export EKX_NO_TMPFILE=1
  numbered() { find "$folder" -name 'cap_*' | sort; }
  for round in 1 2; do
    rm -f stalled
    EKX_STALL_MARKER=$E2E_TMP/stalled LD_PRELOAD=$SHIMS "$binary" -f --folder "$folder" --name cap \
      >/dev/null 2>&1 &
    pid=$!
    E2E_PIDS+=($pid)
    until_true -s 10 test -e stalled || fail "$mode: the save never started writing"
    [ -z "$(numbered)" ] || fail "$mode: a numbered file exists before its data: $(numbered)"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    [ -z "$(numbered)" ] || fail "$mode: the kill left $(numbered) ($(stat -c %s $(numbered)) bytes)"
    if [ "$mode" = unnamed ] && [ -n "$(ls -A "$folder")" ]; then
      fail "$mode, round $round: the kill left $(ls -A "$folder")"
    fi
  done
  # Not killed: complete, under the first number, and nothing else.
  out=$(LD_PRELOAD=$SHIMS "$binary" -f --folder "$folder" --name cap) || fail "$mode: the save failed"
  [ "$out" = "$folder/cap_001.png" ] || fail "$mode: saved as '$out'"
  pngcheck -q "$folder/cap_001.png" >/dev/null || fail "$mode: cap_001.png is not a complete PNG"
  [ "$(compare -metric AE "$folder/cap_001.png" noise.png null: 2>&1)" = 0 ] || fail "$mode: not the screen"
  [ "$(numbered)" = "$folder/cap_001.png" ] || fail "$mode: other numbered files: $(numbered)"
  [ "$mode" = fallback ] || [ "$(ls -A "$folder")" = cap_001.png ] || fail "$mode: left $(ls -A "$folder")"
done
unset EKX_NO_TMPFILE
export ASAN_OPTIONS=$asan_options

# 5. One limit on picture size, checked before any memory is taken.
# (a region reaching far past the screen: one wholly off it is refused as such)
for args in "-r 0,0,32767,32767" "-f -w 32767"; do
  status=0
  # shellcheck disable=SC2086 # the arguments are split on purpose
  timeout 60 "$binary" $args -o big.png 2>err.txt || status=$?
  [ "$status" = 2 ] || fail "$args: status $status ($(cat err.txt))"
  grep -q "Image trop grande" err.txt || fail "$args: message '$(cat err.txt)'"
  [ ! -e big.png ] || fail "$args: a file was written"
done
echo "files: ok"
[ -z "${skipped:-}" ] || skip "$skipped"
