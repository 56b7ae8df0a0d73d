#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the SVG sources of the toolbar icons, the application icon and the
# mouse pointers into the PNG files that ekranix.qrc compiles into the program.
# The build does not run this script: the PNG files are committed.
# Needs rsvg-convert (Debian/Ubuntu package librsvg2-bin).
set -eu
cd "$(dirname "$0")"

for name in capture_bureau capture_fenetre capture_selection insere_curseur \
            copy_clipboard appli_extern mail reload fenetre_reglages save; do
    rsvg-convert -w 32 -h 32 -o "icons/$name.png" "icons/$name.svg"
    # Twice the size for scaled desktops: Qt takes name@2x.png by itself
    # where a device pixel ratio above 1 wants it.
    rsvg-convert -w 64 -h 64 -o "icons/$name@2x.png" "icons/$name.svg"
done

for size in 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" -o "icons/ekranix_$size.png" icons/ekranix.svg
done

for name in feutre_jaune feutre_vert feutre_bleu feutre_rouge stylet; do
    rsvg-convert -w 32 -h 32 -o "cursors/$name.png" "cursors/$name.svg"
    # Pointers at 150 %, 200 % and 300 %: drawn from the vector source at
    # the device's size, not the 32-pixel image enlarged.
    rsvg-convert -w 48 -h 48 -o "cursors/$name@1.5x.png" "cursors/$name.svg"
    rsvg-convert -w 64 -h 64 -o "cursors/$name@2x.png" "cursors/$name.svg"
    rsvg-convert -w 96 -h 96 -o "cursors/$name@3x.png" "cursors/$name.svg"
done
