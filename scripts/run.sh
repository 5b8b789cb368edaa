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
  # The demo device stands in the first demo shop: its beacon is heard a
  # second after the scan starts, so a discount names that shop.
  app_args+=(--ble-sim "$root/server/demo/beacons.json")
fi

# The camera of the scan: BRINDLE_CAMERA (a /dev/videoN webcam, a video file or
# a folder of pictures); else, in a window, the first webcam; else a video of
# the first demo product's package in front of a photograph, made from the
# demo media.
camera="${BRINDLE_CAMERA:-}"
if [ -z "$camera" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } &&
  [ -e /dev/video0 ]; then
  camera=/dev/video0
fi
if [ -z "$camera" ] && [ -f "$run_dir/media/markers/product-01.jpg" ]; then
  camera="$run_dir/scan-product-01.mp4"
  [ -s "$camera" ] || bash tests/e2e/make-scan-video.sh "$run_dir/media" 1 "$camera"
fi
[ -z "$camera" ] || app_args+=(--camera "$camera")

# A demo account of the reference back end's catalogue.
demo_user="demo"
demo_password="$(python3 -c 'import json,sys; print(next(a["password"] for a in json.load(open(sys.argv[1]))["accounts"] if a["username"]==sys.argv[2]))' server/demo/catalogue.json "$demo_user" 2>/dev/null || true)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: starting brindle in a window; sign in as '$demo_user' with the password '$demo_password' (demo catalogue)"
  "$bin" "${app_args[@]}"
  exit $?
fi

shots="$run_dir/screenshots"
mkdir -p "$shots"
# One run per language: the splash hands over to the menu scene, the login form
# is filled in as a user would, the sign-in fetches shops, products and marker
# pictures, then the main menu and the account panel are shown, the products
# with their covers (and a discount code asked for the first one, which the
# coupons panel then lists), a short game of the minigame from the first
# product's card (its home screen, a tower of five blocks with the product's
# picture, the game-over card; back to the app, which signs in again), a scan
# of the first product's package (the camera view, its presentation on the
# package and in front of the camera; back to the menu), the shops, the coupons and the settings; the exit button signs out, which wipes
# the preferences and the stored password.
demo_script() {
  local lang="$1"
  cat <<SCRIPT
expect scene Start-up
frames 30
screenshot "$shots/$lang-start-up.png"
wait scene Main-New 15
wait value SceneManager.isLoading false 2
expect pref locale "$lang"
wait active LoginPanel.m_LoginPanel 2
screenshot "$shots/$lang-login.png"
type LoginPanel.m_UsernameField "$demo_user"
type LoginPanel.m_PasswordField "\${DEMO_PASSWORD}"
tap LoginPanel.m_LoginButton
wait active MainMenu.m_MainMenuPanel 60
wait value LoadingScreenManager.m_LoadingActive false 5
frames 10
screenshot "$shots/$lang-main-menu.png"
tap MainMenu.m_AccountButton
wait text AccountPanel.m_Username "$demo_user" 10
frames 10
screenshot "$shots/$lang-account.png"
dump
tap AccountPanel.m_CancelButton
wait inactive AccountPanel.m_AccountPanel 2
tap MainMenu.m_OpenProductsButton
wait count ProductsPanel.m_Products 14 30
wait value ProductsPanel.m_Products[13].m_ProductImage.sprite.rect [0,0,640,480] 30
wait value LoadingScreenManager.m_LoadingActive false 5
frames 10
screenshot "$shots/$lang-products.png"
tap ProductsPanel.m_Products[0].m_DiscountButton
wait active ProductsPanel.m_ProductDiscountPanel 30
frames 10
screenshot "$shots/$lang-discount.png"
tap ProductsPanel.m_CloseProductDiscountButton
wait inactive ProductsPanel.m_ProductDiscountPanel 2
tap ProductsPanel.m_Products[0].m_MinigameButton
wait scene Minigame-Stackblocks-New 10
wait value SceneManager.isLoading false 5
wait value FadeCanvasGroupUI.visible false 3
frames 10
screenshot "$shots/$lang-minigame-home.png"
tap /UI/HomeScreen/TapArea
wait value GameplayController.isInputActivated true 2
# Five placements, each as the moving block passes a point: two cuts, two
# perfect ones over the cut tower and a third cut.
wait near GameplayController.currentBlock.Transform.localPosition [0.3,null,null] 0.05 5
tap /UI/HUD
wait near GameplayController.currentBlock.Transform.localPosition [null,null,-0.3] 0.05 5
tap /UI/HUD
wait near GameplayController.currentBlock.Transform.localPosition [0.15,null,null] 0.05 5
tap /UI/HUD
wait near GameplayController.currentBlock.Transform.localPosition [null,null,-0.15] 0.05 5
tap /UI/HUD
wait near GameplayController.currentBlock.Transform.localPosition [-0.1,null,null] 0.05 5
tap /UI/HUD
# The cut piece falls, the camera follows and the next block slides in.
seconds 0.6
screenshot "$shots/$lang-minigame-tower.png"
expect value ScoreAndCashManager.currentScore 5
# Dropped at once, far off the tower: the game is over.
tap /UI/HUD
wait active /UI/GameOver 3
seconds 1
screenshot "$shots/$lang-minigame-game-over.png"
tap /UI/GameOver/Card/More/Home
wait scene Main-New 10
wait value SceneManager.isLoading false 5
wait value FadeCanvasGroupUI.visible false 3
wait active MainMenu.m_MainMenuPanel 60
wait value LoadingScreenManager.m_LoadingActive false 5
tap MainMenu.m_ScanButton
wait scene AugmentedImage-New 10
wait value SceneManager.isLoading false 5
frames 10
screenshot "$shots/$lang-scan.png"
wait active ARImagesManager.m_ArPresentationManagerForkSpoon 40
seconds 1
screenshot "$shots/$lang-scan-on-package.png"
tap /ForkSpoon/Packaging/Start
wait active /UI/Presentations/ForkSpoon 3
seconds 1
screenshot "$shots/$lang-scan-presentation.png"
wait inactive /UI/Presentations/ForkSpoon 16
tap /UI/TopBar/Return
wait scene Main-New 10
wait value SceneManager.isLoading false 5
wait value FadeCanvasGroupUI.visible false 3
wait active MainMenu.m_MainMenuPanel 60
wait value LoadingScreenManager.m_LoadingActive false 5
tap MainMenu.m_ShopsButton
wait count ShopsPanel.m_Shops 5 30
wait value LoadingScreenManager.m_LoadingActive false 5
frames 10
screenshot "$shots/$lang-shops.png"
tap ShopsPanel.m_ShopsCancelButton
wait inactive ShopsPanel.m_ShopsPanel 2
tap MainMenu.m_OpenCouponsButton
wait count CouponsPanel.m_Coupons 1 2
frames 10
screenshot "$shots/$lang-coupons.png"
tap CouponsPanel.m_CouponsCancelButton
wait inactive CouponsPanel.m_CouponsPanel 2
tap MainMenu.m_SettingsButton
wait active SettingsPanel.m_SettingsPanel 2
frames 10
screenshot "$shots/$lang-settings.png"
tap SettingsPanel.m_CancelButton
wait inactive SettingsPanel.m_SettingsPanel 2
tap MainMenu.m_ExitButton
wait active LoginPanel.m_LoginPanel 2
expect no-pref Username
SCRIPT
}

status=0
for lang in en-GB el-GR; do
  demo="$run_dir/demo-$lang.drv"
  demo_script "$lang" >"$demo"
  # The language comes from the preference store, as a returning user's would.
  printf '{"locale": "%s"}\n' "$lang" >"$run_dir/data/preferences.json"
  echo "run.sh: no display; running the headless demo in $lang ($demo)"
  set +e
  DEMO_PASSWORD="$demo_password" "$bin" --headless "${app_args[@]}" --script "$demo"
  status=$?
  set -e
  [ "$status" = 0 ] || break
done
echo "run.sh: demo finished with status $status (engine log: $run_dir/brindle.log, screenshots: $shots)"
exit $status
