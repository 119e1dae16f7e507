#!/bin/sh
# Runs a test program in throw-away per-user folders, either with a private session bus and an
# unlocked Secret Service keyring ("keyring") or with no session bus at all ("none"), so the
# user's own keyring and files are never touched.
# Usage: run_isolated.sh keyring|none <program> [arguments]
set -eu
mode=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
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
*)
  echo "unknown mode: $mode" >&2
  exit 2
  ;;
esac
