#!/usr/bin/env bash
# Runs one driver script through the real app, headless, from a fresh working
# folder with a fresh data folder, and checks its exit status, (optionally) a
# line of its output and (with EXPECT_PNG set) a PNG file the script wrote
# into the working folder; PREFERENCES preloads the preference file.
#   run-driver.sh BRINDLE SCRIPT STATUS [TEXT] [-- EXTRA APP OPTIONS]
set -u
bin="$1"; script="$2"; want_status="$3"; shift 3
want_text=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then want_text="$1"; shift; fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift

work="$(mktemp -d)"
# The app looks for BlueZ on the system bus and a keyring on the session bus:
# a test run never reaches the machine's own (with-device-peers.sh gives it
# buses of its own).
if [ -z "${BRINDLE_E2E_PRIVATE_BUS:-}" ]; then
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/brindle-test-system-bus"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/brindle-test-session-bus"
fi
trap 'rm -rf "$work"' EXIT
# PREFERENCES: the preference file's JSON from an earlier run, if any.
if [ -n "${PREFERENCES:-}" ]; then
  mkdir -p "$work/data"
  printf '%s\n' "$PREFERENCES" >"$work/data/preferences.json"
fi
(cd "$work" && "$bin" --headless --data-dir "$work/data" --script "$script" "$@") \
  >"$work/out" 2>&1
status=$?
cat "$work/out"
if [ "$status" != "$want_status" ]; then
  echo "run-driver.sh: exit status $status, expected $want_status" >&2
  exit 1
fi
if [ -n "$want_text" ] && ! grep -qF -- "$want_text" "$work/out"; then
  echo "run-driver.sh: output lacks: $want_text" >&2
  exit 1
fi
if [ -n "${EXPECT_PNG:-}" ]; then
  if ! head -c 8 "$work/$EXPECT_PNG" 2>/dev/null | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a"; then
    echo "run-driver.sh: no PNG written at $EXPECT_PNG" >&2
    exit 1
  fi
fi
exit 0
