#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages Ekranix needs that are missing.
#   scripts/install-deps.sh run    what building and running needs
#   scripts/install-deps.sh test   that, plus what the tests need
# Packages already installed are skipped, so a second run is quick.
set -euo pipefail

run_pkgs=(
  cmake ninja-build g++ pkgconf
  qt6-base-dev qt6-qpa-plugins libxcb1-dev libxcb-xfixes0-dev libxcb-shm0-dev libxcb-randr0-dev
  libxcb-xtest0-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libdeflate-dev
  # the desktop's applications for a file type, read and set through GIO
  libglib2.0-dev
  # the text of a capture: Tesseract and its French and English data
  libtesseract-dev tesseract-ocr-fra tesseract-ocr-eng
  xdg-utils fonts-dejavu-core
  # Qt's own dialogs in French
  qt6-translations-l10n
  # Wayland sessions: Qt's Wayland plugin, the clipboard that outlives us
  qt6-wayland wl-clipboard
  # a virtual display when there is no desktop
  xvfb xauth openbox x11-utils imagemagick xdotool
)
test_pkgs=(
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  xclip pngcheck libjpeg-turbo-progs valgrind dbus dbus-x11 x11-xserver-utils
  # the system calls of a save, in order (files flushed before they are named)
  strace
  # a French locale built in the tests (localedef) and the C library's French texts
  locales libc-l10n
  # GLib's launcher, an independent reader of the desktop entries we write
  libglib2.0-bin
  # a stand-in notification server on a private bus
  python3-dbus python3-gi
  # a real notification server
  dunst
  # the shells whose completions we install, and man to render the manual page
  zsh fish man-db
  # what loads the bash completion, and gives it _init_completion
  bash-completion
  # desktop integration and the Debian package
  desktop-file-utils appstream dpkg-dev file lintian
  # hardening-check, the second reader of the package's hardening
  devscripts
  # a real Wayland session: headless sway with Xwayland, the desktop portal
  # and its wlr and gtk back ends, grim as the independent reader
  sway swaybg xwayland pipewire xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk grim
  # sway's answers read in the tests
  jq
  # a real headless KDE Plasma session: KWin, the portal's KDE back end and
  # the QML modules of its dialogs, spectacle as the independent reader
  kwin-wayland xdg-desktop-portal-kde kde-spectacle libkf5screen-bin qtwayland5 plasma-workspace
  qml-module-qtquick2 qml-module-qtquick-controls2 qml-module-qtquick-layouts qml-module-qtquick-templates2
  qml-module-org-kde-kirigami2 qml-module-qtgraphicaleffects
  # a real headless GNOME 43 session: the shell, its portal back end and
  # permission dialog, gnome-screenshot as the independent reader; gjs for
  # the shell's notification service; busctl for the permission store
  gnome-shell mutter xdg-desktop-portal-gnome gnome-settings-daemon gnome-screenshot gjs systemd
)

want=("${run_pkgs[@]}")
[ "${1:-run}" = test ] && want+=("${test_pkgs[@]}")

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installation de : ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
