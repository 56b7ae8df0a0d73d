# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop integration.
#   test_package.sh BINARY     (ctest) installs the build into a private
#                              folder and checks what a desktop reads there
#   test_package.sh FILE.deb   installs the Debian package on this machine,
#                              runs it, and removes it again (purged: no trace left);
#                              where another ekranix is installed, which stays,
#                              the package is unpacked into a private root instead
. "$(dirname "$0")/lib.sh"

check_tree() { # prefix (…/usr) [where it runs]: the installed files, validated by the freedesktop tools
  local usr=$1 runs=${2:-$1}
  [ -x "$usr/bin/ekranix" ] || fail "no bin/ekranix"
  compgen -G "$usr/lib/*/ekranix/ekranix-gui.so" >/dev/null || fail "no windows' module"
  compgen -G "$usr/lib/*/ekranix/ekranix-text.so" >/dev/null || fail "no text module"
  compgen -G "$usr/lib/*/ekranix/ekranix-kwin.so" >/dev/null || fail "no KWin module"
  # The desktop file and the AppStream file are named after the component id.
  local id=org.ekranix.Ekranix
  desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop-file-validate"
  appstreamcli validate --pedantic --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
  grep -q "<launchable type=\"desktop-id\">$id.desktop<" "$usr/share/metainfo/$id.metainfo.xml" || fail "launchable"
  [ -f "$usr/share/icons/hicolor/scalable/apps/ekranix.svg" ] || fail "no scalable icon"
  [ "$(identify -format %wx%h "$usr/share/icons/hicolor/256x256/apps/ekranix.png")" = 256x256 ] || fail "256 px icon"
  # File managers offer it for the pictures it opens, as GLib reads the
  # entry (which it takes only when its program is on the PATH).
  local offered
  for type in image/png image/jpeg image/bmp; do
    offered=$(PATH=$usr/bin:$PATH XDG_DATA_HOME=$E2E_TMP/no-data XDG_DATA_DIRS=$usr/share gio mime "$type" 2>&1)
    grep -qF "$id.desktop" <<<"$offered" || fail "not offered for $type: $offered"
  done
  # Each Exec names the installed program by its absolute path, and the entry
  # asks for KWin's screenshot interface: KWin grants it to that path only.
  [ "$(grep -c '^Exec=' "$usr/share/applications/$id.desktop")" = "$(grep -c "^Exec=$runs/bin/ekranix\( \|\$\)" \
    "$usr/share/applications/$id.desktop")" ] || fail "Exec not $runs/bin/ekranix: $(grep '^Exec=' "$usr/share/applications/$id.desktop")"
  grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' "$usr/share/applications/$id.desktop" \
    || fail "no X-KDE-DBUS-Restricted-Interfaces"
  grep -qx "Exec=$runs/bin/ekranix %f" "$usr/share/applications/$id.desktop" || fail "the main Exec lost its %f"
  # The menu entry and its actions run options the program knows (the file
  # a launcher hands over aside).
  grep '^Exec=' "$usr/share/applications/$id.desktop" | sed 's/^Exec=[^ ]* *//; s/ *%f$//' | while read -r args; do
    [ -z "$args" ] && continue
    # shellcheck disable=SC2086
    status=0; DISPLAY= "$usr/bin/ekranix" $args 2>"$E2E_TMP/err" || status=$?
    grep -q 'aucun affichage' "$E2E_TMP/err" || fail "action '$args' refused: $(cat "$E2E_TMP/err")"
  done
}

region_capture() { # binary [entry]: a --region capture on a virtual display, read back
  start_x 640x480
  convert -size 640x480 plasma:fractal -seed 3 -depth 8 "PNG24:$E2E_TMP/bg.png"
  display -window root "$E2E_TMP/bg.png" 2>/dev/null || true
  "$1" --region 10,20,200,100 -o "$E2E_TMP/shot.png" >/dev/null || fail "--region capture failed"
  convert "$E2E_TMP/bg.png" -crop 200x100+10+20 +repage "PNG24:$E2E_TMP/want.png"
  [ "$(compare -metric AE "$E2E_TMP/shot.png" "$E2E_TMP/want.png" null: 2>&1)" = 0 ] || fail "wrong pixels"
  # The text module is found where the program is installed.
  convert -size 640x480 xc:white -font DejaVu-Sans -pointsize 16 -fill black -annotate +20+100 "Texte à lire" \
    -depth 8 "PNG24:$E2E_TMP/text.png"
  display -window root "$E2E_TMP/text.png" 2>/dev/null || true
  [ "$("$1" -f --text)" = "Texte à lire" ] || fail "--text from the installed program"
  # Opened from a file manager: GLib runs the entry on a picture, the window shows it.
  local usr win pid shown entry
  usr=$(dirname "$(dirname "$1")")
  entry=${2:-$usr/share/applications/org.ekranix.Ekranix.desktop}
  convert -size 64x48 gradient:green-yellow -depth 8 "PNG24:$E2E_TMP/open me.png"
  PATH=$usr/bin:$PATH XDG_DATA_HOME=$E2E_TMP/no-data XDG_DATA_DIRS=$usr/share \
    gio launch "$entry" "$E2E_TMP/open me.png" || fail "gio launch"
  win=$(wait_window 'Ekranix 2 Beta 55') || fail "no window for the file"
  pid=$(xdotool getwindowpid "$win") || fail "no process for the window"
  shown=$(working_file ekranixo.bmp) || fail "the file is not in the window"
  same_pixels "$shown" "$E2E_TMP/open me.png"
  kill "$pid"
  until_true -s 5 gone "$pid" || true
  # Without options the window comes up: the windows' module is found.
  "$1" &
  E2E_PIDS+=($!)
  wait_window 'Ekranix 2 Beta 55' >/dev/null || fail "no window from the installed program"
}

case $1 in
*.deb)
  deb=$(realpath "$1")
  [ -f "$deb" ] || fail "no package $1"
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -q 'libqt6core6' <<<"$depends" || fail "Depends lacks Qt: $depends"
  grep -q 'libdeflate0' <<<"$depends" || fail "Depends lacks libdeflate: $depends"
  grep -q 'libtesseract5' <<<"$depends" || fail "Depends lacks Tesseract: $depends"
  installed=$(dpkg-query -W -f='${Status} ${Version}' ekranix 2>/dev/null) || true # none: not known to dpkg
  installed=$(sed -n 's/^install ok installed //p' <<<"$installed")
  if [ -z "$installed" ]; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    remove() { "${sudo[@]}" dpkg -P ekranix >/dev/null || true; }
    trap 'remove; e2e_cleanup' EXIT
    "${sudo[@]}" dpkg -i "$deb" >/dev/null || fail "dpkg -i $deb"
    /usr/bin/ekranix --version | grep -q '^Ekranix' || fail "ekranix --version"
    check_tree /usr
    region_capture /usr/bin/ekranix
    echo "package: ok"
  else
    # The machine's own copy is not ours to replace: the package's files
    # run from a private root, their entry naming /usr/bin/ekranix as
    # installed; its dependencies are checked against this machine as
    # dpkg -i would (dpkg-checkbuilddeps reads any relation field).
    echo "ekranix $installed is installed here and stays: the package runs from a private root."
    dpkg-checkbuilddeps -I -d "$depends" /dev/null || fail "Depends not met here: $depends"
    root=$E2E_TMP/root
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb"
    # The types' index, as the package's trigger makes it on a system.
    update-desktop-database "$root/usr/share/applications" || fail "update-desktop-database"
    "$root/usr/bin/ekranix" --version | grep -q '^Ekranix' || fail "ekranix --version"
    check_tree "$root/usr" /usr
    # The file manager's launch, of this copy.
    mkdir -p "$E2E_TMP/entry"
    sed "s|^Exec=/usr/bin/ekranix|Exec=$root/usr/bin/ekranix|" "$root/usr/share/applications/org.ekranix.Ekranix.desktop" \
      >"$E2E_TMP/entry/org.ekranix.Ekranix.desktop"
    region_capture "$root/usr/bin/ekranix" "$E2E_TMP/entry/org.ekranix.Ekranix.desktop"
    echo "package (private root): ok"
  fi
  ;;
*)
  build=$(dirname "$(dirname "$(realpath "$1")")")
  # Its own prefix, not a DESTDIR: the menu entry's Exec names the program
  # where it really is, which a launcher then runs.
  cmake --install "$build" --prefix "$E2E_TMP/root/usr" >/dev/null || fail "cmake --install"
  # The types' index, as the package's trigger makes it on a system.
  update-desktop-database "$E2E_TMP/root/usr/share/applications" || fail "update-desktop-database"
  check_tree "$E2E_TMP/root/usr"
  # The installed program finds its windows' module where it was installed.
  region_capture "$E2E_TMP/root/usr/bin/ekranix"
  echo "install: ok"
  ;;
esac
