#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR for a few seconds each over its seed corpus.
set -euo pipefail
build="${1:-build/fuzz}"
seconds="${2:-10}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
shopt -s nullglob
ran=0
for target in "$build"/fuzz/*/fuzz_* "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$(mktemp -d)"
  seeds="$root/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" 2>"$corpus.log" || {
    tail -n 40 "$corpus.log"; echo "fuzz: $name found a failure"; exit 1; }
  rm -rf "$corpus" "$corpus.log"
  ran=$((ran + 1))
done
echo "fuzz: $ran targets ran clean"
