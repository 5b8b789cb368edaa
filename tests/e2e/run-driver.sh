#!/usr/bin/env bash
# Runs one driver script through the real app, headless, in a fresh data
# folder, and checks its exit status and (optionally) a line of its output.
#   run-driver.sh BRINDLE SCRIPT STATUS [TEXT] [-- EXTRA APP OPTIONS]
set -u
bin="$1"; script="$2"; want_status="$3"; shift 3
want_text=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then want_text="$1"; shift; fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bin" --headless --data-dir "$work/data" --script "$script" "$@" >"$work/out" 2>&1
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
exit 0
