# Sourced by every driver of Talvane's checks from outside: the private
# desktop the real program runs on, set up and torn down in one place.
#   - a work folder, removed at exit unless the driver keeps it;
#   - an X server of its own on a free display, the openbox window manager,
#     a home, runtime and config folder of the session's own;
#   - or, in place of X, a Wayland compositor of its own, headless: sway,
#     with wayvnc for the pointer and keyboard it otherwise would not have,
#     GNOME Shell (mutter), which harness.py drives through its own D-Bus
#     interfaces, or KWin, driven by its scripts and its fake-input
#     protocol;
#   - the accessibility bus, for a command that reads controls through AT-SPI;
#   - everything started here stopped at exit, after the driver's own
#     clean-up (harness_on_exit);
#   - a tool that is not there skips the driver (exit 77), saying which;
#     one there that does not start fails it.
# Sources scripts/lib/common.sh: set `me` before sourcing this. The Python
# half, tests/outside/harness.py, drives the program on that desktop.
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
# The drivers' folder, where the Python half and the drivers' scripts are.
harness_support="$root/tests/outside"

# Debian's pyatspi lives in the system interpreter, not in one put before it.
harness_python=/usr/bin/python3
harness_work="" harness_keep_work=0
harness_pids=() harness_exit_hooks=() harness_folders=()
# Services the session bus of harness_with_accessibility_bus starts, each a
# command whose last word is the bus name it owns once up.
harness_bus_services=()

# harness_need <tool...>: skips naming the first tool missing: a command on
# PATH, an absolute path to a program or to an XML file, "pyatspi",
# "pywayland", or "qt-wayland" (Qt's Wayland platform plugin).
harness_need() {
  local tool
  for tool in "$@"; do
    case "$tool" in
      pyatspi)
        "$harness_python" -c 'import pyatspi' 2>/dev/null || skip "pyatspi cannot be imported by $harness_python" ;;
      qt-wayland)
        compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null ||
          skip "Qt's Wayland platform plugin is not installed (qt6-wayland)" ;;
      pywayland)
        "$harness_python" -c 'import pywayland.client' 2>/dev/null ||
          skip "pywayland cannot be imported by $harness_python (python3-pywayland, python3-cffi-backend)" ;;
      /*.xml) [ -f "$tool" ] || skip "$tool is not installed" ;;
      /*) [ -x "$tool" ] || skip "$tool is not installed" ;;
      *) command -v "$tool" >/dev/null || skip "$tool is not installed (not found on PATH)" ;;
    esac
  done
}

# harness_need_stage <stage>: harness_need for the tools of that stage's
# checks, as scripts/lib/common.sh lists them (stage_tools).
harness_need_stage() {
  local tools
  mapfile -t tools < <(stage_commands "$1")
  [ ${#tools[@]} -gt 0 ] || die "no tools are listed for the stage $1"
  harness_need "${tools[@]}"
}

# harness_begin [folder]: the session's work folder, $harness_work. A folder
# named is made afresh and kept, for what the driver leaves there to read;
# without one, a temporary folder goes at exit.
harness_begin() {
  if [ $# -gt 0 ]; then
    rm -rf "$1"
    mkdir -p "$1"
    harness_work="$(cd "$1" && pwd)" harness_keep_work=1
  else
    harness_work="$(mktemp -d -t "talvane-${me// /-}.XXXXXX")"
  fi
  trap harness_stop EXIT
  trap 'exit 130' INT TERM
}

# harness_on_exit <command...>: run at exit, before the servers stop.
harness_on_exit() { harness_exit_hooks+=("$*"); }

harness_stop() {
  local hook i
  for hook in "${harness_exit_hooks[@]}"; do eval "$hook" || true; done
  for ((i = ${#harness_pids[@]} - 1; i >= 0; i--)); do kill "${harness_pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ ${#harness_folders[@]} -eq 0 ] || rm -rf "${harness_folders[@]}"
  [ "$harness_keep_work" = 1 ] || rm -rf "$harness_work"
}

# harness_start_x [geometry]: an X server on a free display (Xvfb picks it
# and writes its number once it accepts clients), as DISPLAY.
harness_start_x() {
  local geometry="${1:-1280x1024x24}" _
  harness_need Xvfb
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$harness_work/display" >"$harness_work/xvfb.log" 2>&1 &
  harness_x_pid=$!
  harness_pids+=($!)
  for _ in $(seq 100); do
    [ -s "$harness_work/display" ] && break
    kill -0 "${harness_pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  # Installed but not starting is a fault, not a missing tool.
  [ -s "$harness_work/display" ] || die "Xvfb did not start: $(tail -n 1 "$harness_work/xvfb.log")"
  DISPLAY=":$(head -n 1 "$harness_work/display")"
  export DISPLAY
  unset XAUTHORITY WAYLAND_DISPLAY
}

# harness_start_wm: openbox on that display, once it has announced itself
# on the root window, as a running window manager does.
harness_start_wm() {
  local _ try answers
  harness_need openbox xprop
  for try in 1 2; do
    openbox --sm-disable >"$harness_work/openbox.log" 2>&1 &
    harness_pids+=($!)
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "${harness_pids[-1]}" 2>/dev/null || break
      sleep 0.1
    done
    # Seen once in many runs, under load: openbox could not open a display
    # that was up. Where the server answers others, openbox gets one more
    # try, and says so.
    answers=no
    ! xprop -root -len 0 _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || answers=yes
    if ! kill -0 "${harness_pids[-1]}" 2>/dev/null && [ "$try" = 1 ] && [ "$answers" = yes ]; then
      echo "$me: openbox stopped at start ($(tail -n 1 "$harness_work/openbox.log")), though the X server on" \
        "$DISPLAY answers; starting it once more" >&2
      continue
    fi
    break
  done
  # What the X server was doing then, for a failure that does not repeat.
  local x=gone
  ! kill -0 "${harness_x_pid:-0}" 2>/dev/null || x=running
  die "openbox did not start: $(tail -n 1 "$harness_work/openbox.log"); the X server on $DISPLAY is $x," \
    "answers xprop: $answers, its log ends: $(tail -n 3 "$harness_work/xvfb.log" | tr '\n' ' ')"
}

# harness_private_home: nothing of the caller's desktop or settings reaches
# the window manager or the program.
harness_private_home() {
  mkdir -p -m 700 "$harness_work/home" "$harness_work/runtime"
  export HOME="$harness_work/home" XDG_RUNTIME_DIR="$harness_work/runtime" XDG_CONFIG_HOME="$harness_work/home/.config"
  unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_STYLE_OVERRIDE \
    QT_QPA_PLATFORMTHEME QT_PLUGIN_PATH QT_FONT_DPI SESSION_MANAGER XDG_CURRENT_DESKTOP DESKTOP_SESSION \
    DBUS_SESSION_BUS_ADDRESS
}

# harness_desktop [geometry]: the three above, in order.
harness_desktop() {
  harness_start_x "$@"
  harness_start_wm
  harness_private_home
}

# harness_compositor_folder <name>: sets dir to a new folder for a
# compositor's own files, with a private runtime folder in it; removed at
# exit.
harness_compositor_folder() {
  dir="$(mktemp -d -t "talvane-$1.XXXXXX")"
  harness_folders+=("$dir")
  mkdir -m 700 "$dir/runtime"
}

# harness_bus <socket> <name> <dbus-daemon options...>: a bus of a
# compositor's own, logged to <name>.log in the work folder; up once its
# socket is there.
harness_bus() {
  local socket=$1 log="$harness_work/$2.log" _
  shift 2
  dbus-daemon --nofork --nopidfile "$@" >"$log" 2>&1 &
  harness_pids+=($!)
  for _ in $(seq 50); do
    [ -S "$socket" ] && return 0
    sleep 0.1
  done
  die "the compositor's bus $socket did not start: $(tail -n 1 "$log")"
}

# harness_start_wayland: sway on a headless output of 1280 x 1024, every
# window floating and borderless as on a stacking desktop, where a window a
# program activates gets the focus (sway's own default only marks it as
# urgent), and no XWayland, so that a program that fell back to X would
# find none. The output has no
# input device; wayvnc, started by sway, gives a pointer and a keyboard to
# whoever speaks RFB on its socket (harness.py does). Exports
# WAYLAND_DISPLAY (an absolute path: the clients keep the session's own
# runtime folder), SWAYSOCK, HARNESS_VNC_SOCKET and clears DISPLAY. sway
# refuses to run as root, so under root it runs as nobody, in a folder of
# its own outside the work folder (which nobody may not reach); root's
# clients can still use its sockets.
harness_start_wayland() {
  local dir user=() _
  harness_need_stage wayland
  harness_compositor_folder sway
  cat >"$dir/config" <<CONFIG
xwayland disable
output HEADLESS-1 mode 1280x1024 position 0 0 scale 1
default_border none
default_floating_border none
focus_follows_mouse no
focus_on_window_activation focus
bindsym Mod1+F4 kill
for_window [app_id=".*"] floating enable
exec wayvnc --unix-socket "$dir/runtime/vnc"
CONFIG
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody: "$dir"
    chmod 755 "$dir"
    user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
  "${user[@]}" env -i PATH="$PATH" HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" LANG=C.UTF-8 \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway --config "$dir/config" >"$harness_work/sway.log" 2>&1 &
  harness_pids+=($!)
  # Up once sway answers on its socket and wayvnc listens on its own.
  for _ in $(seq 100); do
    SWAYSOCK="$(compgen -G "$dir/runtime/sway-ipc.*.sock" | head -n 1)" || true
    WAYLAND_DISPLAY="$(compgen -G "$dir/runtime/wayland-[0-9]" | head -n 1)" || true
    [ -n "$SWAYSOCK" ] && [ -n "$WAYLAND_DISPLAY" ] && [ -S "$dir/runtime/vnc" ] &&
      SWAYSOCK="$SWAYSOCK" swaymsg -t get_version >/dev/null 2>&1 && break
    kill -0 "${harness_pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  # Installed but not starting is a fault, not a missing tool.
  [ -S "$dir/runtime/vnc" ] ||
    die "sway did not start with wayvnc: $(grep -v drm "$harness_work/sway.log" | tail -n 1)"
  export SWAYSOCK WAYLAND_DISPLAY HARNESS_VNC_SOCKET="$dir/runtime/vnc"
  unset DISPLAY XAUTHORITY
  # Its buffers and keymaps are shared memory: without a /dev/shm (a bare
  # chroot) sway falls back to a smaller output and dies at the first key.
  swaymsg -p -t get_outputs 2>/dev/null | grep -q 'Current mode: 1280x1024' ||
    skip "sway could not set up its output at 1280x1024 (no /dev/shm?): $(grep -m 1 ERROR "$harness_work/sway.log")"
}

# harness_start_gnome: GNOME Shell as mutter's headless display server, on
# a virtual monitor of 2560 x 2048 (mutter offers scale 2 only where 800 x
# 600 points are left, and changes no virtual monitor's mode), without XWayland, in unsafe mode, so
# that harness.py may reach its Eval and Screenshot interfaces (on the bus
# in HARNESS_SHELL_BUS): windows, input and pictures all come through them.
# It gets a session bus and a system bus of its own; without logind on that
# system bus it must not see a /run/systemd/seats (a tree's packages leave
# one), or it stops at start-up asking for org.freedesktop.login1, so under
# root it runs in a mount namespace with an empty /run/systemd. Exports
# WAYLAND_DISPLAY (an absolute path), HARNESS_COMPOSITOR=gnome and
# HARNESS_SHELL_BUS, and clears DISPLAY.
harness_start_gnome() {
  local dir hide=() _
  harness_need_stage gnome
  harness_compositor_folder gnome
  cat >"$dir/system.conf" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>
CONFIG
  harness_bus "$dir/system-bus" system-bus --config-file="$dir/system.conf"
  harness_bus "$dir/runtime/bus" shell-bus --session --address="unix:path=$dir/runtime/bus"
  if [ -e /run/systemd/seats ]; then
    [ "$(id -u)" -eq 0 ] || skip "GNOME Shell would look for logind (/run/systemd/seats is there); hiding it needs root"
    hide=(unshare --mount --propagation unchanged -- sh -c 'mount -t tmpfs none /run/systemd && exec "$@"' sh)
  fi
  HARNESS_SHELL_BUS="unix:path=$dir/runtime/bus"
  "${hide[@]}" env -i PATH="$PATH" HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" LANG=C.UTF-8 \
    DBUS_SESSION_BUS_ADDRESS="$HARNESS_SHELL_BUS" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system-bus" \
    GSETTINGS_BACKEND=memory XDG_SESSION_TYPE=wayland \
    gnome-shell --headless --unsafe-mode --virtual-monitor 2560x2048 --wayland --no-x11 \
    --wayland-display talvane-wayland >"$harness_work/gnome-shell.log" 2>&1 &
  harness_pids+=($!)
  export HARNESS_SHELL_BUS HARNESS_COMPOSITOR=gnome WAYLAND_DISPLAY="$dir/runtime/talvane-wayland"
  unset DISPLAY XAUTHORITY
  # Up once its Eval answers, which is what harness.py drives it through.
  for _ in $(seq 150); do
    [ -S "$WAYLAND_DISPLAY" ] && "$harness_python" "$harness_support/harness.py" ready 2>/dev/null && return 0
    kill -0 "${harness_pids[-1]}" 2>/dev/null || break
    sleep 0.2
  done
  # Installed but not starting is a fault, not a missing tool.
  die "GNOME Shell did not start: $(grep -v -e '^$' "$harness_work/gnome-shell.log" | tail -n 3 | tr '\n' ' ')"
}

# harness_start_kwin [virtual|windowed]: KWin as Plasma's Wayland
# compositor, without XWayland, on a session bus of its own (in
# HARNESS_KWIN_BUS), where harness.py reads and moves its windows by
# scripts it loads over D-Bus, their answers printed to KWin's log
# (HARNESS_KWIN_LOG). Input comes through its fake-input protocol, which
# it offers any client with KWIN_WAYLAND_NO_PERMISSION_CHECKS; the Python
# module for it is made from the protocol's XML (HARNESS_KWIN_PROTOCOLS).
# Its output is 2560 x 2048, which leaves room at scale 2, as under GNOME
# Shell. virtual (the default) renders into memory, which no one can
# photograph; windowed draws into a window of an X server of its own, from
# whose screen the screenshots come (HARNESS_KWIN_X_DISPLAY). Exports
# WAYLAND_DISPLAY (an absolute path) and HARNESS_COMPOSITOR=kwin, and clears
# DISPLAY.
harness_start_kwin() {
  local mode="${1:-virtual}" dir backend _
  if [ "$mode" = windowed ]; then harness_need_stage kwin-windowed; else harness_need_stage kwin; fi
  harness_compositor_folder kwin
  mkdir -p "$dir/.config" "$dir/protocols"
  # No animations, so that a window is where KWin says from the moment it
  # maps, and no focus stealing prevention, as under the other desktops.
  printf '[KDE]\nAnimationDurationFactor=0\n' >"$dir/.config/kdeglobals"
  printf '[Windows]\nFocusStealingPreventionLevel=0\n' >"$dir/.config/kwinrc"
  pywayland-scanner -i "$kwin_fake_input" -o "$dir/protocols" >"$harness_work/pywayland-scanner.log" 2>&1 ||
    die "pywayland-scanner could not read $kwin_fake_input: $(tail -n 1 "$harness_work/pywayland-scanner.log")"
  harness_bus "$dir/runtime/bus" kwin-bus --session --address="unix:path=$dir/runtime/bus"
  case "$mode" in
    virtual) backend=(--virtual) ;;
    windowed)
      harness_start_x 2560x2048x24
      export HARNESS_KWIN_X_DISPLAY="$DISPLAY"
      backend=(--x11-display "$DISPLAY") ;;
    *) die "no KWin backend named $mode" ;;
  esac
  HARNESS_KWIN_BUS="unix:path=$dir/runtime/bus" HARNESS_KWIN_LOG="$harness_work/kwin.log"
  env -i PATH="$PATH" HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/.config" LANG=C.UTF-8 \
    DBUS_SESSION_BUS_ADDRESS="$HARNESS_KWIN_BUS" XDG_SESSION_TYPE=wayland KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
    kwin_wayland "${backend[@]}" --no-lockscreen --width 2560 --height 2048 --socket talvane-wayland \
    >"$HARNESS_KWIN_LOG" 2>&1 &
  harness_pids+=($!)
  export HARNESS_KWIN_BUS HARNESS_KWIN_LOG HARNESS_KWIN_PROTOCOLS="$dir/protocols" HARNESS_COMPOSITOR=kwin \
    WAYLAND_DISPLAY="$dir/runtime/talvane-wayland"
  unset DISPLAY XAUTHORITY
  # Up once it runs a script, which is how harness.py reads it.
  for _ in $(seq 100); do
    [ -S "$WAYLAND_DISPLAY" ] && "$harness_python" "$harness_support/harness.py" ready 2>/dev/null && return 0
    kill -0 "${harness_pids[-1]}" 2>/dev/null || break
    sleep 0.2
  done
  # Installed but not starting is a fault, not a missing tool.
  die "KWin did not start: $(grep -v -e '^$' "$HARNESS_KWIN_LOG" | tail -n 3 | tr '\n' ' ')"
}

# harness_wayland_desktop [sway|gnome|kwin|kwin-windowed]: that compositor
# (sway by default) and a private home, with Qt told to use its Wayland
# platform (harness_private_home clears any platform). Under GNOME the
# program is told it is in GNOME's session, as there, and the session bus
# gets the settings portal, from which Qt's GNOME title bar takes its
# buttons; under KWin it is told it is in Plasma's, as there.
harness_wayland_desktop() {
  case "${1:-sway}" in
    sway) harness_start_wayland; harness_private_home ;;
    gnome)
      harness_start_gnome
      harness_private_home
      export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
      harness_bus_services+=("$harness_python $harness_support/portal_settings.py org.freedesktop.portal.Desktop") ;;
    kwin | kwin-windowed)
      if [ "$1" = kwin ]; then harness_start_kwin virtual; else harness_start_kwin windowed; fi
      harness_private_home
      export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland KDE_SESSION_VERSION=6 ;;
    *) die "no compositor named ${1}" ;;
  esac
  export QT_QPA_PLATFORM=wayland
}

# harness_copy_data: a copy of the sample data in $harness_work/data, for
# the program to start in (it reads its files from where it starts).
harness_copy_data() {
  mkdir -p "$harness_work/data"
  cp "$root/data/"* "$harness_work/data/"
}

# harness_with_accessibility_bus <command...>: runs the command on a session
# bus of its own with the accessibility bus on it, as a desktop session has,
# and returns its status. The buses' own complaints (an fd limit a container
# refuses) go to a log, printed when the command fails; the command keeps
# this shell's stdout and stderr.
harness_with_accessibility_bus() {
  harness_need dbus-run-session /usr/libexec/at-spi-bus-launcher
  local log="$harness_work/dbus.log" status=0 tool
  local HARNESS_BUS_SERVICES
  HARNESS_BUS_SERVICES="$(printf '%s\n' "${harness_bus_services[@]}")"
  export HARNESS_BUS_SERVICES
  dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    started=($!)
    while IFS= read -r service; do
      [ -n "$service" ] || continue
      $service &
      started+=($!)
      for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner "string:${service##* }" 2>/dev/null | grep -q true && break
        sleep 0.1
      done
    done <<<"$HARNESS_BUS_SERVICES"
    "$@" 2>&3
    rc=$?
    kill "${started[@]}" 2>/dev/null
    exit $rc
  ' _ "$@" 3>&2 2>"$log" || status=$?
  [ "$status" != 0 ] || return 0
  if [ -s "$log" ]; then
    echo "$me: the session bus's own messages:"
    sed 's/^/  /' "$log"
  fi >&2
  # A package upgraded in mid-run can take a program away.
  if [ "$status" = 127 ]; then
    local gone=()
    for tool in dbus-run-session dbus-daemon /usr/libexec/at-spi-bus-launcher "$1"; do
      command -v "$tool" >/dev/null || gone+=("$tool")
    done
    echo "$me: exit 127, a command not found at run time: ${gone[*]:-(all there now; see above)}" >&2
  fi
  return "$status"
}
