#!/usr/bin/env bash
# The game's save file against the .NET runtime's own binary serializer
# (mono): files brindle-tool writes read into the runtime's PlayerData with
# every value, and files the runtime writes dump to the values written.
#   run-interop.sh BRINDLE_TOOL
set -euo pipefail
tool="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

for program in mcs mono python3; do
  if ! command -v "$program" >/dev/null; then
    echo "interop: '$program' is missing; run scripts/install-deps.sh (mono-mcs and mono-runtime)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The program's name is the library name the game's files carry, so the
# runtime finds the record's class without any help.
mcs -nologo -warnaserror -out:"$work/Brindle.Minigame.exe" "$here/PlayerDataInterop.cs"
runtime() { mono "$work/Brindle.Minigame.exe" "$@"; }

passed=0
failed=0
# Same JSON value (the two sides may spell a number differently).
check() {
  local what="$1" got="$2" want="$3"
  if python3 -c 'import json, sys; sys.exit(json.loads(sys.argv[1]) != json.loads(sys.argv[2]))' \
      "$got" "$want"; then
    passed=$((passed + 1))
  else
    echo "interop: $what: got $got, want $want" >&2
    failed=$((failed + 1))
  fi
}

# We write, the runtime reads.
ours=(
  '{"score":0,"highScore":12,"cash":40.5,"unlockedSkinItems":[1,3],"selectedSkinID":3,"soundSetting":true}'
  '{"score":0,"highScore":0,"cash":100,"unlockedSkinItems":[],"selectedSkinID":0,"soundSetting":true}'
  '{"score":-5,"highScore":2147483647,"cash":0.1,"unlockedSkinItems":[-2147483648,0,7,7],"selectedSkinID":7,"soundSetting":false}'
)
for json in "${ours[@]}"; do
  "$tool" save-file write "$work/ours.sv" "$json"
  check "the runtime reading $json" "$(runtime read "$work/ours.sv")" "$json"
done

# The runtime writes (with a list holding items, an empty one, none), we read.
theirs=(
  '0 12 40.5 3 true 1,3|{"score":0,"highScore":12,"cash":40.5,"unlockedSkinItems":[1,3],"selectedSkinID":3,"soundSetting":true}'
  '9 30 -2.25 0 false []|{"score":9,"highScore":30,"cash":-2.25,"unlockedSkinItems":[],"selectedSkinID":0,"soundSetting":false}'
  '1 2 100 4 true null|{"score":1,"highScore":2,"cash":100,"unlockedSkinItems":[],"selectedSkinID":4,"soundSetting":true}'
  '3 4 0.1 5 true 5,6,7,8,9|{"score":3,"highScore":4,"cash":0.1,"unlockedSkinItems":[5,6,7,8,9],"selectedSkinID":5,"soundSetting":true}'
)
for entry in "${theirs[@]}"; do
  read -r -a values <<<"${entry%%|*}"
  runtime write "$work/theirs.sv" "${values[@]}"
  check "dumping the runtime's ${entry%%|*}" "$("$tool" save-file dump "$work/theirs.sv")" "${entry#*|}"
done

# A later version of the class: its unknown members are skipped.
runtime write-extended "$work/extended.sv"
check "dumping the runtime's extended record" "$("$tool" save-file dump "$work/extended.sv")" \
  '{"score":1,"highScore":12,"cash":40.5,"unlockedSkinItems":[1,3],"selectedSkinID":3,"soundSetting":true}'

# A file the runtime wrote, rewritten by us, reads in the runtime again.
"$tool" save-file write "$work/again.sv" "$("$tool" save-file dump "$work/theirs.sv")"
check "the runtime reading our rewrite" "$(runtime read "$work/again.sv")" "${theirs[3]#*|}"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
