#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package's programs are hardened: fortified functions,
# bind-now, PIE, RELRO, as lintian's informational tags and devscripts'
# hardening-check read them.
#   test_debian_hardening.sh BINARY     (ctest) the package CPack builds from that build tree
#   test_debian_hardening.sh FILE.deb   a package already built (scripts/test.sh: the Release one)
# A sanitizer or Debug build has no fortified functions: ctest does not run
# this test there (tests/e2e/CMakeLists.txt), the normal build's run does.
. "$(dirname "$0")/lib.sh"
command -v lintian >/dev/null || skip "lintian is not installed"
command -v hardening-check >/dev/null || skip "hardening-check is not installed (devscripts)"

case $1 in
*.deb) deb=$(realpath "$1") ;;
*)
  build=$(dirname "$(dirname "$(realpath "$1")")")
  if sanitized "$1" || grep -qx 'CMAKE_BUILD_TYPE:STRING=Debug' "$build/CMakeCache.txt"; then
    skip "a sanitizer or Debug build, without fortified functions"
  fi
  build_deb "$1"
  ;;
esac

tags=$(lintian -I "$deb" 2>"$E2E_TMP/lintian.err" | grep hardening || true)
[ -z "$tags" ] || fail "lintian -I: $tags"
# And devscripts' own reading of every ELF file in the package.
dpkg-deb -x "$deb" "$E2E_TMP/unpacked"
elves=()
unfortified=()
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  # The text module copies only buffers whose sizes are known at run time
  # (memcpy, memmove, memset): nothing the fortified versions can check;
  # KWin's module the same (its lintian tag is overridden, saying so).
  case $f in */ekranix-text.so | */ekranix-kwin.so) unfortified+=("$f") ;; *) elves+=("$f") ;; esac
done < <(find "$E2E_TMP/unpacked" -type f -print0)
[ ${#elves[@]} -ge 2 ] || fail "hardening-check: only ${#elves[@]} ELF files in the package"
# Control-flow marking aside: Debian 12's C start-up files (crti.o) carry
# none, so no program linked there has it, whatever its own objects hold.
report=$(hardening-check --nocfprotection "${elves[@]}" 2>&1) || fail "hardening-check: $report"
[ ${#unfortified[@]} = 2 ] || fail "no text or KWin module in the package: ${unfortified[*]}"
report=$(hardening-check --nocfprotection --nofortify "${unfortified[@]}" 2>&1) || fail "hardening-check: $report"
echo "debian hardening: ok"
