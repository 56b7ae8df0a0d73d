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

# lintian warns on stderr when run as root; the tags go to stdout.
tags=$(lintian "$deb" 2>"$E2E_TMP/lintian.err") || fail "lintian failed: $tags $(cat "$E2E_TMP/lintian.err")"
[ -z "$tags" ] || fail "lintian: $tags"
echo "debian package: ok"
