#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ekranix in a real headless GNOME 43 session (gnome-shell, mutter,
# xdg-desktop-portal with GNOME's back end and the shell's permission
# dialog), checked against gnome-screenshot, the desktop's own reader:
# -f, -r and -s at scale 1 and 2 are its picture (cropped); -c is read back
# with wl-paste; --list-screens asks the portal nothing; a stored refusal
# says how to allow again, and that command works; with no stored answer the
# desktop's dialog is said after about 2 s and the request is closed when we
# give up; no file is left in the home folder (Pictures included) but the
# outputs asked for, and a Screenshot.png that was there stays as it was.
# Arguments: the program, the build folder.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")

. "$here/../e2e/lib.sh"

for cmd in gnome-shell gnome-screenshot dbus-run-session dbus-daemon dbus-monitor dbus-update-activation-environment \
  gdbus gsettings busctl convert compare runuser setsid wl-copy wl-paste python3 \
  /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-gnome /usr/libexec/xdg-permission-store; do
  command -v "$cmd" >/dev/null || skip "$cmd is not installed (scripts/install-deps.sh test)"
done
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || skip "python3-gi is not installed"
for p in gnome gtk gnome-shell; do
  [ -f /usr/share/xdg-desktop-portal/portals/$p.portal ] || skip "$p.portal is not installed"
done

T=$(mktemp -d)
cleanup() {
  # Everything the session started shares its session id.
  end_session "$(cat "$T/session" 2>/dev/null || true)" "$T"
  e2e_cleanup
}
trap cleanup EXIT

# gnome-shell and the portal run as an ordinary user: as root, one of our own.
runas=()
if [ "$(id -u)" = 0 ]; then
  user=ekranix-desktop-test
  id "$user" >/dev/null 2>&1 || useradd --system -M -d /nonexistent -s /usr/sbin/nologin "$user"
  runas=(runuser -u "$user" --)
fi
mkdir -p "$T/bin" "$T/runtime" "$T/home/Pictures" "$T/ref" "$T/ext"
cp "$(readlink -f "$1")" "$T/bin/ekranix"
# Every module of the program beside it, as installed (KWin's is asked in any Wayland session).
cp "$(dirname "$(readlink -f "$1")")"/ekranix-*.so "$T/bin/"
cp "$here/mutter_input.py" "$T/bin/"
# A wallpaper with a different colour in nearly every pixel.
convert -size 1920x1080 -seed 7 plasma:fractal -depth 8 "PNG24:$T/bg.png"
# A picture that was in Pictures before: never touched.
convert -size 32x16 xc:orange "PNG24:$T/home/Pictures/Screenshot.png"
cp "$T/home/Pictures/Screenshot.png" "$T/before.png"
# A small extension: no overview, no top bar, no banners.
uuid=ekranix-test@ekranix
mkdir -p "$T/xdg/data/gnome-shell/extensions/$uuid"
cat >"$T/xdg/data/gnome-shell/extensions/$uuid/metadata.json" <<J
{ "uuid": "$uuid", "name": "Ekranix test", "description": "A still desktop", "shell-version": ["43"] }
J
cat >"$T/xdg/data/gnome-shell/extensions/$uuid/extension.js" <<'J'
const Main = imports.ui.main;
const GLib = imports.gi.GLib;
// The shell shows the overview once its start is over: sent away whenever
// it shows, and the desktop said still once it is gone.
function still() {
    Main.messageTray.bannerBlocked = true;
    Main.overview.connect('shown', () => Main.overview.hide());
    // Nor the top bar, whose clock changes between two pictures.
    Main.layoutManager.connect('monitors-changed', () => Main.layoutManager.panelBox.hide());
    GLib.timeout_add(GLib.PRIORITY_DEFAULT, 100, () => {
        if (Main.overview.visible) {
            Main.overview.hide();
            return GLib.SOURCE_CONTINUE;
        }
        Main.layoutManager.panelBox.hide();
        Main.panel.hide();
        GLib.file_set_contents(GLib.getenv('T') + '/still', 'yes');
        return GLib.SOURCE_REMOVE;
    });
}
function init() {}
function enable() {
    if (Main.layoutManager._startingUp)
        Main.layoutManager.connect('startup-complete', still);
    else
        still();
}
function disable() {}
J
chmod -R a+rX "$T"
chmod 700 "$T/runtime"
[ "$(id -u)" != 0 ] || chown -R "$user" "$T"

cp "$here/gnome_session.sh" "$T/session.sh"
cp "$here/../e2e/lib.sh" "$T/lib.sh"
started=$(date +%s)
"${runas[@]}" env -i PATH=/usr/bin:/bin HOME="$T/home" XDG_RUNTIME_DIR="$T/runtime" LANG=C.UTF-8 T="$T" EKX_HOLD="${EKX_HOLD:-}" \
  setsid -w timeout 600 dbus-run-session -- bash -c 'ps -o sid= $$ | tr -d " " >"$T/session"; . "$T/session.sh"' \
  >"$T/session.out" 2>"$T/session.log" || true
echo "session: $(($(date +%s) - started)) s"
result=$(cat "$T/result" 2>/dev/null || echo "the session ended before its checks")
if [ "$result" = SKIP ]; then skip "$(cat "$T/skip")"; fi
if [ "$result" != OK ]; then
  tail -30 "$T/session.log" >&2
  tail -20 "$T/shell.log" >&2 2>/dev/null || true
  fail "$result"
fi
echo OK
