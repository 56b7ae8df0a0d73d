# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the menu entry with the program's absolute installed path in its
# Exec lines, known only now (cmake --install --prefix, the package's /usr):
# KWin grants its screenshot interface to the program an installed entry
# names by that path, with the interface in X-KDE-DBUS-Restricted-Interfaces.
# Set before: EKRANIX_DESKTOP_SOURCE, EKRANIX_DESKTOP_STAGE, EKRANIX_BINDIR,
# EKRANIX_APPLICATIONS_DIR.
if(IS_ABSOLUTE "${EKRANIX_BINDIR}")
  set(program "${EKRANIX_BINDIR}/ekranix")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${EKRANIX_BINDIR}/ekranix")
endif()
if(program MATCHES "[ \"'\\\\$`%]")
  message(FATAL_ERROR "The menu entry cannot name a program whose path holds spaces, quotes or %: ${program}")
endif()
file(READ "${EKRANIX_DESKTOP_SOURCE}" entry)
string(REGEX REPLACE "\nExec=ekranix( |\n)" "\nExec=${program}\\1" entry "${entry}")
string(REPLACE "\nActions=" "\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\nActions=" entry "${entry}")
file(WRITE "${EKRANIX_DESKTOP_STAGE}/org.ekranix.Ekranix.desktop" "${entry}")
if(IS_ABSOLUTE "${EKRANIX_APPLICATIONS_DIR}")
  set(destination "${EKRANIX_APPLICATIONS_DIR}")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${EKRANIX_APPLICATIONS_DIR}")
endif()
file(INSTALL "${EKRANIX_DESKTOP_STAGE}/org.ekranix.Ekranix.desktop" DESTINATION "${destination}")
