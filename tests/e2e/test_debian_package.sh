#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as CPack builds it from this build tree, judged by
# lintian: not one tag. Built into a private folder, never installed. Its
# hardening: test_debian_hardening.sh.
#   test_debian_package.sh BINARY   (the build tree's ekranix)
. "$(dirname "$0")/lib.sh"

build=$(dirname "$(dirname "$(realpath "$1")")")
build_deb "$1"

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
echo "debian package: ok"
