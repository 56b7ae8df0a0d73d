# SPDX-License-Identifier: GPL-3.0-or-later
# "Open with" on several pictures: the desktop entry takes one file (%f),
# so GLib's launcher, as a file manager uses it, starts one Ekranix for each
# file, each with its one file; the command line, handed several, opens the
# first and names the others.
. "$(dirname "$0")/lib.sh"
binary=$1
command -v gio >/dev/null || skip "gio (libglib2.0-bin) is not installed"
root=$(cd "$(dirname "$0")/../.." && pwd)

# The installed entry with its Exec leading to a recorder of each start.
apps=$E2E_TMP/apps
mkdir -p "$apps"
cat >"$E2E_TMP/record" <<REC
#!/bin/sh
echo "\$#:\$*" >>"$E2E_TMP/starts"
REC
chmod +x "$E2E_TMP/record"
sed "s|^Exec=ekranix |Exec=$E2E_TMP/record |" "$root/resources/org.ekranix.Ekranix.desktop" \
  >"$apps/org.ekranix.Ekranix.desktop"
grep -q "^Exec=$E2E_TMP/record %f$" "$apps/org.ekranix.Ekranix.desktop" || fail "the entry's Exec: $(grep ^Exec= "$apps/org.ekranix.Ekranix.desktop")"
for f in a b c; do convert -size 8x8 xc:red "PNG24:$E2E_TMP/$f.png"; done
gio launch "$apps/org.ekranix.Ekranix.desktop" "$E2E_TMP/a.png" "$E2E_TMP/b.png" "$E2E_TMP/c.png" \
  || fail "gio launch"
until_true eval '[ "$(wc -l <"$E2E_TMP/starts" 2>/dev/null)" = 3 ]' || fail "not one start per file: $(cat "$E2E_TMP/starts" 2>/dev/null)"
sort "$E2E_TMP/starts" >"$E2E_TMP/sorted"
printf '1:%s\n' "$E2E_TMP/a.png" "$E2E_TMP/b.png" "$E2E_TMP/c.png" | cmp -s - "$E2E_TMP/sorted" \
  || fail "starts: $(cat "$E2E_TMP/sorted")"
echo "open with: ok"
