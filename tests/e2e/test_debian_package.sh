#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as CPack builds it from this build tree, judged by
# lintian: not one tag. Built into a private folder, never installed.
#   test_debian_package.sh BINARY   (the build tree's ekranix)
. "$(dirname "$0")/lib.sh"

build=$(dirname "$(dirname "$(realpath "$1")")")
src=$(dirname "$(dirname "$(dirname "$(realpath "$0")")")")
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_TMP/deb" >"$E2E_TMP/cpack.log" 2>&1 \
  || fail "cpack: $(cat "$E2E_TMP/cpack.log")"
deb=$(echo "$E2E_TMP"/deb/ekranix_*.deb)
[ -f "$deb" ] || fail "no package in $E2E_TMP/deb"

# What lintian reads first, checked here with clearer messages.
contents=$(dpkg-deb -c "$deb")
for f in ./usr/share/doc/ekranix/copyright ./usr/share/doc/ekranix/changelog.Debian.gz; do
  grep -q " $f\$" <<<"$contents" || fail "$f not in the package"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qE '^\./(postinst|postrm|preinst|prerm)$' \
  && fail "maintainer scripts in the package: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t | tr '\n' ' ')"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[ "$maintainer" = "$(sed -n 's/^EKRANIX_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")" ] \
  || fail "Maintainer '$maintainer' is not the one configured"

# Relations a bare install (--no-install-recommends) must still honour:
# Qt's French dialogs come with the program; the portal is recommended,
# its desktops' back ends suggested.
has() { # field package
  tr ',|' '\n\n' <<<"$(dpkg-deb -f "$deb" "$1")" | sed 's/^ *//; s/ .*//' | grep -qx "$2" \
    || fail "$1 lacks $2: $(dpkg-deb -f "$deb" "$1")"
}
has Depends qt6-translations-l10n
has Recommends xdg-desktop-portal
for backend in gtk kde wlr; do has Suggests "xdg-desktop-portal-$backend"; done

# lintian warns on stderr when run as root; the tags go to stdout.
tags=$(lintian "$deb" 2>"$E2E_TMP/lintian.err") || fail "lintian failed: $tags $(cat "$E2E_TMP/lintian.err")"
[ -z "$tags" ] || fail "lintian: $tags"
# Its informational tags too, about hardening: fortified functions, bind-now,
# PIE, RELRO. A sanitizer or Debug build has no fortified functions.
if sanitized "$1" || grep -qx 'CMAKE_BUILD_TYPE:STRING=Debug' "$build/CMakeCache.txt"; then
  echo "debian package: ok (hardening not checked: a sanitizer or Debug build)"
  exit 0
fi
tags=$(lintian -I "$deb" 2>>"$E2E_TMP/lintian.err" | grep hardening || true)
[ -z "$tags" ] || fail "lintian -I: $tags"
# And devscripts' own reading of every ELF file in the package.
command -v hardening-check >/dev/null || skip "hardening-check is not installed (devscripts)"
dpkg-deb -x "$deb" "$E2E_TMP/unpacked"
elves=()
unfortified=()
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  # The text module copies only buffers whose sizes are known at run time
  # (memcpy, memmove, memset): nothing the fortified versions can check.
  case $f in */ekranix-text.so) unfortified+=("$f") ;; *) elves+=("$f") ;; esac
done < <(find "$E2E_TMP/unpacked" -type f -print0)
[ ${#elves[@]} -ge 2 ] || fail "hardening-check: only ${#elves[@]} ELF files in the package"
# Control-flow marking aside: Debian 12's C start-up files (crti.o) carry
# none, so no program linked there has it, whatever its own objects hold.
report=$(hardening-check --nocfprotection "${elves[@]}" 2>&1) || fail "hardening-check: $report"
[ ${#unfortified[@]} = 1 ] || fail "no text module in the package"
report=$(hardening-check --nocfprotection --nofortify "${unfortified[@]}" 2>&1) || fail "hardening-check: $report"
echo "debian package: ok"
