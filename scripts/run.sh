#!/usr/bin/env bash
# Builds what the app needs and runs it: a window when there is a display,
# otherwise a headless demo that drives the start-up scene into "Main-New" and
# prints what it did. When the reference back end is part of the build it is
# started first with its demo catalogue, and the app is pointed at it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"
# Parallel compile jobs: at most 4 unless asked, so a shared machine keeps its memory.
jobs="${BRINDLE_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}"
build="${BRINDLE_BUILD_DIR:-$root/build/default}"

bash scripts/install-deps.sh

cmake --preset default -B "$build" >/dev/null
targets=(brindle)
with_server=0
if [ -f server/main.cpp ] && grep -q 'brindle-server' server/CMakeLists.txt 2>/dev/null; then
  targets+=(brindle-server)
  with_server=1
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

bin="$build/apps/brindle/brindle"
run_dir="${BRINDLE_RUN_DIR:-$root/build/run}"
mkdir -p "$run_dir/data"
app_args=(--data-dir "$run_dir/data" --log "$run_dir/brindle.log")

server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ "$with_server" = 1 ]; then
  settings="$run_dir/AppSettings.json"
  rm -f "$settings"
  # Everything the server keeps lives in the run folder; port 0 picks a free
  # port, which the settings file it writes points the app at.
  "$build/server/brindle-server" --demo --write-app-settings "$settings" \
    --listen "${BRINDLE_SERVER_LISTEN:-127.0.0.1:0}" --db "$run_dir/server.db" \
    --media-dir "$run_dir/media" --outbox "$run_dir/outbox" --upload-dir "$run_dir/uploads" \
    >"$run_dir/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 600); do
    [ -s "$settings" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "run.sh: brindle-server stopped; see $run_dir/server.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  if [ ! -s "$settings" ]; then
    echo "run.sh: brindle-server wrote no settings file; see $run_dir/server.log" >&2
    exit 1
  fi
  echo "run.sh: brindle-server running (log: $run_dir/server.log)"
  app_args+=(--settings "$settings")
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: starting brindle in a window"
  "$bin" "${app_args[@]}"
  exit $?
fi

demo="$run_dir/demo.drv"
shots="$run_dir/screenshots"
mkdir -p "$shots"
cat >"$demo" <<SCRIPT
# The start-up scene shows its splash, then hands over to the menu scene
# after its delay, behind the fade cover; pictures of both go to $shots.
expect scene Start-up
frames 30
screenshot "$shots/start-up.png"
dump
wait scene Main-New 15
wait value SceneManager.isLoading false 2
expect pref locale "en-GB"
expect text /MainMenu/Title "brindle"
screenshot "$shots/main-new.png"
dump
SCRIPT
echo "run.sh: no display; running the headless demo ($demo)"
set +e
"$bin" --headless "${app_args[@]}" --script "$demo"
status=$?
set -e
echo "run.sh: demo finished with status $status (engine log: $run_dir/brindle.log, screenshots: $shots)"
exit $status
