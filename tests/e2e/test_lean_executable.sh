# SPDX-License-Identifier: GPL-3.0-or-later
# The executable links no toolkit: neither Qt (nor the ICU, PCRE2... it
# brings) nor GLib, and a capture on X11 loads none of them at run time
# either. What needs them is in the program's modules, beside it.
. "$(dirname "$0")/lib.sh"
binary=$1
toolkit='lib(Qt6|icu|glib-2|gio-2|gobject-2)'

command -v ldd >/dev/null || skip "ldd is not installed"
linked=$(ldd "$binary") || fail "ldd $binary: $linked"
! grep -E "$toolkit" <<<"$linked" || fail "the executable links a toolkit library"

# KWin's interface, which needs GIO, is a module of its own.
kwin=$(dirname "$binary")/ekranix-kwin.so
[ -f "$kwin" ] || fail "no KWin module beside the executable"
grep -q 'libgio-2' <<<"$(ldd "$kwin")" || fail "the KWin module does not hold GIO"

# What is loaded at run time, as the dynamic loader itself tells it, for
# the version, the screen list and a capture written to a file.
loaded() { # args...: the libraries loaded for that run
  rm -f "$E2E_TMP"/ld.*
  LD_DEBUG=files LD_DEBUG_OUTPUT=$E2E_TMP/ld "$binary" "$@" >/dev/null || fail "ekranix $* failed"
  cat "$E2E_TMP"/ld.*
}
start_x 640x480
for args in "--version" "--list-screens" "-f --no-notify -o $E2E_TMP/shot.png" "-r 1,1,20,20 -p -o $E2E_TMP/shot.bmp"; do
  # shellcheck disable=SC2086
  run=$(loaded $args)
  grep -q 'calling init' <<<"$run" || fail "the loader said nothing for $args"
  ! grep -E "calling init: .*$toolkit" <<<"$run" || fail "ekranix $args loaded a toolkit library"
done
[ -s "$E2E_TMP/shot.png" ] || fail "no capture written"
echo "PASS"
