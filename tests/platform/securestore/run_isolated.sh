#!/bin/sh
# Runs a test program in throw-away per-user folders, either with a private session bus and an
# unlocked Secret Service keyring ("keyring"), with no session bus at all ("none"), or with no
# session bus on an X display ("x11", where the bus library would start a bus of its own), so the
# user's own keyring and files are never touched.
# Usage: run_isolated.sh keyring|none|x11 <program> [arguments]
set -eu
mode=$1
shift
tmp=$(mktemp -d)
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT INT TERM
mkdir -m 700 "$tmp/run" "$tmp/home"
export XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
       XDG_CACHE_HOME="$tmp/cache" HOME="$tmp/home"
# No display: the bus library must not start a bus of its own through X11.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
case "$mode" in
keyring)
  export SECURESTORE_TEST_EXPECT=keychain
  dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
  ;;
none)
  export SECURESTORE_TEST_EXPECT=keyfile
  "$@"
  ;;
x11)
  export SECURESTORE_TEST_EXPECT=keyfile
  Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$tmp/display" 2>/dev/null &
  xvfb=$!
  i=0
  while [ ! -s "$tmp/display" ] && [ $i -lt 150 ]; do sleep 0.1; i=$((i + 1)); done
  [ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  DISPLAY=":$(cat "$tmp/display")" "$@"
  ;;
*)
  echo "unknown mode: $mode" >&2
  exit 2
  ;;
esac
