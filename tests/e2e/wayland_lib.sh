# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for runs in a real Wayland session: headless sway showing a known
# picture, with Xwayland, pipewire and the desktop portal
# (xdg-desktop-portal with its wlr and gtk back ends), all on the session's
# own bus. sway refuses root: as root, the session runs as an ordinary user
# of its own. Every process the session starts is ended, by its pid.
#
# Outside:  wl_prepare BINARY SIZE   (sets T, WL_BIN: the program's copy)
#           wl_run SCRIPT            (SCRIPT, in $T, runs inside the session)
# Inside:   . "$T/wayland_lib.sh"; wl_start SIZE; wl_start_portals
# The helpers of lib.sh come along (inside, copied beside it, alone).
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
set -euo pipefail

WL_COMMANDS=(sway swaybg swaymsg grim jq xmessage pipewire Xwayland dbus-run-session dbus-daemon gdbus convert compare runuser
             setsid xdotool wl-copy wl-paste
             /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr /usr/libexec/xdg-desktop-portal-gtk)

wl_cleanup() {
  # Everything the session started shares its session id.
  end_session "$(cat "$T/session" 2>/dev/null || true)" "$T"
  e2e_cleanup
}

wl_prepare() { # binary size
  for cmd in "${WL_COMMANDS[@]}"; do
    command -v "$cmd" >/dev/null || skip "$cmd is not installed (scripts/install-deps.sh test)"
  done
  T=$(mktemp -d)
  trap wl_cleanup EXIT
  WL_RUNAS=()
  if [ "$(id -u)" = 0 ]; then
    local user=ekranix-wayland-test
    id "$user" >/dev/null 2>&1 || useradd --system -M -d /nonexistent -s /usr/sbin/nologin "$user"
    WL_RUNAS=(runuser -u "$user" --)
  fi
  # The program with its modules, where the session's user can run them
  # whatever the permissions of the build tree.
  mkdir -p "$T/bin" "$T/runtime"
  cp "$(readlink -f "$1")" "$T/bin/ekranix"
  cp "$(dirname "$(readlink -f "$1")")"/ekranix-*.so "$T/bin/"
  cp "${BASH_SOURCE[0]}" "$T/wayland_lib.sh"
  cp "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$T/lib.sh"
  WL_BIN=$T/bin/ekranix
  # The sanitizers' settings go along (the session starts from an empty
  # environment), their suppressions copied where the session's user reads them.
  WL_ENV=()
  for var in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    local value=${!var:-}
    [ -n "$value" ] || continue
    if [[ $value =~ suppressions=([^:]*) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
      cp "${BASH_REMATCH[1]}" "$T/$var.supp"
      value=${value/"${BASH_REMATCH[1]}"/"$T/$var.supp"}
    fi
    WL_ENV+=("$var=$value")
  done
  # So do the preloaded libraries (a sanitizer run's, which keeps modules
  # mapped for its leak report), copied likewise.
  if [ -n "${LD_PRELOAD:-}" ]; then
    local lib preload=()
    mkdir -p "$T/preload"
    for lib in ${LD_PRELOAD//:/ }; do
      cp "$lib" "$T/preload/"
      preload+=("$T/preload/$(basename "$lib")")
    done
    WL_ENV+=("LD_PRELOAD=${preload[*]}")
  fi
  # A picture with a different colour in nearly every pixel, the output's size.
  convert -size "$2" -seed 7 plasma:fractal -depth 8 "PNG24:$T/bg.png"
  chmod 755 "$T" "$T/bin"
  chmod 700 "$T/runtime"
  [ "$(id -u)" != 0 ] || chown -R ekranix-wayland-test "$T"
}

wl_run() { # script (in $T)
  "${WL_RUNAS[@]}" env -i PATH=/usr/bin:/bin HOME="$T" XDG_RUNTIME_DIR="$T/runtime" LANG=C.UTF-8 "${WL_ENV[@]}" \
    setsid -w dbus-run-session -- bash -c 'E2E_HELPERS_ONLY=1; . "$1/wayland_lib.sh"; set +e +o pipefail; T=$1; ps -o sid= $$ | tr -d " " >"$T/session"; . "$2"' \
    wl "$T" "$T/$1" 2>"$T/session.log" &
  wait $! || true
  [ -s "$T/session" ] || fail "the session did not start"
}

# Inside the session: sway on one headless output of that size showing the
# picture, with Xwayland (its display in $xdisplay), and pipewire.
wl_start() { # size
  export XDG_CURRENT_DESKTOP=sway WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
  pipewire >"$T/pipewire.log" 2>&1 &
  cat >"$T/sway.conf" <<C
output * mode $1 bg $T/bg.png fill
xwayland enable
exec sh -c 'echo "\$DISPLAY" > $T/xdisplay'
C
  sway -c "$T/sway.conf" >"$T/sway.log" 2>&1 &
  until_true -s 10 eval '[ -s "$T/xdisplay" ] && ls "$XDG_RUNTIME_DIR"/wayland-? >/dev/null 2>&1'
  WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-? | head -1)")
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)
  export WAYLAND_DISPLAY SWAYSOCK
  xdisplay=$(cat "$T/xdisplay")
}

# Inside the session: the portal and its back ends, once Screenshot answers.
wl_start_portals() {
  /usr/libexec/xdg-desktop-portal-gtk >"$T/xdpg.log" 2>&1 &
  /usr/libexec/xdg-desktop-portal-wlr >"$T/xdpw.log" 2>&1 &
  /usr/libexec/xdg-desktop-portal -r >"$T/xdp.log" 2>&1 &
  until_true -s 10 portal_ready
}

# Whether the portal answers for Screenshot.
portal_ready() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.Screenshot version >/dev/null 2>&1
}
