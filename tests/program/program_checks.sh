#!/usr/bin/env bash
# Runs the game executable headless and checks what a user would see.
# Usage: program_checks.sh <check> <path to qtx> <path to qtx_makedata> <path to qtx_datatool>
# Each check runs on a private data root holding the generated default tree.
set -euo pipefail
check=$1; qtx=$2; makedata=$3; datatool=${4:-}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run" QTX_SAVE_DIR="$work/save" QTX_DATA_ROOT="$work/data"
mkdir -p "$XDG_RUNTIME_DIR" "$QTX_DATA_ROOT"
fail() { echo "FAIL: $*" >&2; exit 1; }
run_headless() { QTX_GRAPHICS=null SDL_VIDEODRIVER=dummy QTX_NO_PACING=1 QTX_FRAME_LIMIT=${FRAMES:-60} timeout 50 "$qtx"; }
# What lies at a path, in enough detail to see that nothing touched it.
describe() { stat -c '%F %i %s %Y' "$1" 2>/dev/null || echo missing; readlink "$1" || true; }
le32() { printf "\\x%02x\\x%02x\\x%02x\\x%02x" $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
# A 176-byte ".wtb" whose one image claims 16384 x 16384 32-bit pixels.
hostile_wtb() {
  printf 'WTB\0'; printf "$(le32 0)$(le32 1)$(le32 28)$(le32 32)$(le32 36)$(le32 40)"
  printf "$(le32 44)$(le32 132)$(le32 0)$(le32 0)"
  printf 'DDS '; printf "$(le32 124)$(le32 0)$(le32 16384)$(le32 16384)"; head -c 60 /dev/zero
  printf "$(le32 65)$(le32 0)$(le32 32)$(le32 0x00FF0000)$(le32 0xFF00)$(le32 0xFF)$(le32 0xFF000000)"
  head -c 20 /dev/zero; printf 'ABCD'
}
"$makedata" "$QTX_DATA_ROOT" || fail "cannot generate the data tree"

case "$check" in
headless_run)
  # 120 frames without a display: the program ends by itself and exits 0,
  # leaving the default options file behind.
  QTX_GRAPHICS=null SDL_VIDEODRIVER=dummy QTX_FRAME_LIMIT=120 QTX_NO_PACING=1 "$qtx" || fail "exit $?"
  [ "$(stat -c %s "$QTX_SAVE_DIR/GraphicOption")" = 48 ] || fail "no options file"
  ;;
failing_step)
  set +e
  QTX_GRAPHICS=null SDL_VIDEODRIVER=dummy QTX_FAIL_STARTUP_STEP="package registry" "$qtx" 2>"$work/err"
  code=$?
  set -e
  [ "$code" -ne 0 ] || fail "a failed start-up exited 0"
  grep -q "package registry" "$work/err" || fail "message does not name the step: $(cat "$work/err")"
  ;;
second_instance)
  # The first instance runs paced for a few seconds; a second one quits at
  # once, exit 0, and writes nothing.
  QTX_GRAPHICS=null SDL_VIDEODRIVER=dummy QTX_FRAME_LIMIT=600 "$qtx" &
  first=$!
  for _ in $(seq 1 200); do
    if [ -f "$XDG_RUNTIME_DIR/qtx-instance.lock" ] && ! flock -n "$XDG_RUNTIME_DIR/qtx-instance.lock" true; then break; fi
    sleep 0.05
  done
  before=$(ls -l --time-style=full-iso "$QTX_SAVE_DIR")
  start=$(date +%s%N)
  QTX_GRAPHICS=null SDL_VIDEODRIVER=dummy QTX_FRAME_LIMIT=100000 "$qtx" 2>"$work/err" || fail "second instance exit $?"
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  kill "$first" 2>/dev/null || true
  wait "$first" 2>/dev/null || true
  grep -q "another instance" "$work/err" || fail "no message: $(cat "$work/err")"
  [ "$elapsed" -lt 5000 ] || fail "second instance took ${elapsed} ms"
  [ "$before" = "$(ls -l --time-style=full-iso "$QTX_SAVE_DIR")" ] || fail "second instance changed files"
  ;;
offscreen_gl)
  # A real GL context without a display.
  SDL_VIDEODRIVER=offscreen QTX_FRAME_LIMIT=30 "$qtx" || fail "exit $?"
  ;;
title_scene)
  # After the logos the title scene shows the generated object: a turning
  # cube with its grey checker texture in the middle of the screen and the
  # skinned strip to its right, the background black around them.
  SDL_VIDEODRIVER=offscreen QTX_NO_PACING=1 QTX_FRAME_LIMIT=1700 QTX_SCREENSHOT="$work/title.ppm" \
    timeout 250 "$qtx" || fail "exit $?"
  [ -f "$work/title.ppm" ] || fail "no screenshot"
  header=$(head -c 16 "$work/title.ppm" | tr '\n' ' ')
  [ "$header" = "P6 1280 720 255 " ] || fail "unexpected picture header: $header"
  pixel() { od -An -tu1 -j $((16 + ($2 * 1280 + $1) * 3)) -N 3 "$work/title.ppm" | xargs; }
  seen=""
  for x in 600 640 680; do
    for y in 320 360 400; do
      read -r r g b <<<"$(pixel $x $y)"
      # Grey within the rounding of the compressed texture's colours.
      [ $((r > g ? r - g : g - r)) -le 4 ] && [ $((g > b ? g - b : b - g)) -le 4 ] && [ "$g" -ge 40 ] &&
        [ "$g" -le 200 ] ||
        fail "no textured model at ($x, $y): $r $g $b"
      seen="$seen $g"
    done
  done
  [ "$(tr ' ' '\n' <<<"$seen" | sort -u | grep -c .)" -ge 3 ] || fail "the model is flat, not textured:$seen"
  # The strip beside it (its lower half, which the bending bone leaves in
  # place) in its texture's blue.
  for point in "945 424" "937 470" "910 400"; do
    [ "$(pixel $point)" = "48 96 160" ] || fail "no strip at ($point): $(pixel $point)"
  done
  for point in "40 40" "1240 40" "40 680" "1240 680" "200 360" "1180 360"; do
    [ "$(pixel $point)" = "0 0 0" ] || fail "background at ($point) is $(pixel $point)"
  done
  ;;
missing_data)
  # A missing data folder stops start-up with a message that names it.
  rm -rf "$QTX_DATA_ROOT"
  set +e
  QTX_GRAPHICS=null SDL_VIDEODRIVER=dummy "$qtx" 2>"$work/err"
  code=$?
  set -e
  [ "$code" -ne 0 ] || fail "a missing data folder exited 0"
  grep -q "$QTX_DATA_ROOT" "$work/err" || fail "message does not name the folder: $(cat "$work/err")"
  ;;
missing_core)
  # Without "core.dat" the boot stops with a fatal error that names the file.
  rm "$QTX_DATA_ROOT/core.dat"
  set +e
  QTX_GRAPHICS=null SDL_VIDEODRIVER=dummy QTX_NO_PACING=1 QTX_FRAME_LIMIT=600 "$qtx" 2>"$work/err"
  code=$?
  set -e
  [ "$code" -ne 0 ] || fail "a missing core.dat exited 0"
  grep -q "core.dat" "$work/err" || fail "message does not name the file: $(cat "$work/err")"
  ;;
log_file)
  # The error log reaches the player: "qtx.log" beside the save data holds
  # its lines, and warnings also go to standard error.
  mkdir -p "$QTX_SAVE_DIR"
  printf 'abc' >"$QTX_SAVE_DIR/GraphicOption"
  head -c 100 /dev/zero >"$QTX_SAVE_DIR/QTX.sav"
  run_headless 2>"$work/err" || fail "exit $?"
  log="$QTX_SAVE_DIR/qtx.log"
  [ -f "$log" ] || fail "no qtx.log"
  grep -q '\[info\] started: data folder' "$log" || fail "no start line: $(cat "$log")"
  grep -q '\[warning\] the graphics options .*damaged (3 bytes instead of 48)' "$log" || fail "no warning: $(cat "$log")"
  grep -q 'damaged (3 bytes instead of 48)' "$work/err" || fail "not on standard error: $(cat "$work/err")"
  grep -q '\[warning\] the save file .*QTX.sav is damaged (100 bytes instead of 109728)' "$log" || fail "save file: $(cat "$log")"
  [ "$(stat -c %s "$QTX_SAVE_DIR/QTX.sav")" = 100 ] || fail "the damaged save file was changed without a save"
  ;;
odd_documents)
  # A folder, a FIFO or a link to nowhere as "GraphicOption" and "QTX.sav":
  # the game starts with the defaults, says why and touches neither.
  for kind in folder fifo dangling; do
    rm -rf "$QTX_SAVE_DIR"; mkdir -p "$QTX_SAVE_DIR"
    for name in GraphicOption QTX.sav; do
      case $kind in
      folder) mkdir "$QTX_SAVE_DIR/$name" ;;
      fifo) mkfifo "$QTX_SAVE_DIR/$name" ;;
      dangling) ln -s "$work/nowhere/$name" "$QTX_SAVE_DIR/$name" ;;
      esac
    done
    before="$(describe "$QTX_SAVE_DIR/GraphicOption") $(describe "$QTX_SAVE_DIR/QTX.sav")"
    set +e
    run_headless 2>"$work/err"
    code=$?
    set -e
    [ "$code" = 0 ] || fail "$kind: exit $code: $(cat "$work/err")"
    grep -q "graphics options $QTX_SAVE_DIR/GraphicOption cannot be read" "$work/err" || fail "$kind: not said: $(cat "$work/err")"
    grep -q "save file $QTX_SAVE_DIR/QTX.sav cannot be read" "$work/err" || fail "$kind: not said: $(cat "$work/err")"
    after="$(describe "$QTX_SAVE_DIR/GraphicOption") $(describe "$QTX_SAVE_DIR/QTX.sav")"
    [ "$before" = "$after" ] || fail "$kind: touched: $before / $after"
  done
  ;;
damaged_archive)
  # A damaged "data000.cpk" is named in the log; when core data then fails to
  # load, the fatal message names it too.
  head -c 100 "$QTX_DATA_ROOT/data000.cpk" >"$work/cut" && mv "$work/cut" "$QTX_DATA_ROOT/data000.cpk"
  rm "$QTX_DATA_ROOT/core.dat"
  set +e
  FRAMES=600 run_headless 2>"$work/err"
  code=$?
  set -e
  [ "$code" -ne 0 ] && [ "$code" -ne 124 ] || fail "exit $code"
  grep -q 'core.dat.*data000.cpk could not be mounted' "$work/err" || fail "fatal message: $(cat "$work/err")"
  grep -q '\[error\] the data archive data000.cpk could not be mounted' "$QTX_SAVE_DIR/qtx.log" || fail "log: $(cat "$QTX_SAVE_DIR/qtx.log")"
  ;;
hostile_textures_low_memory)
  # Logos that each claim a 1 GiB image, under a 1 GB address-space limit:
  # they are refused with a message, nothing is allocated for them.
  [ -n "$datatool" ] || fail "no datatool"
  mkdir -p "$work/hostile/logo"
  for name in telmark quorrin_p orvelle havok cri nvidia telmark_hi quorrin_p_hi orvelle_hi; do
    hostile_wtb >"$work/hostile/logo/$name.wtb"
  done
  [ "$(stat -c %s "$work/hostile/logo/cri.wtb")" = 176 ] || fail "wrong fixture size"
  "$datatool" cpk "$QTX_DATA_ROOT/data000.cpk" "$work/hostile" >/dev/null || fail "cannot pack"
  set +e
  (ulimit -v 1048576; FRAMES=200 run_headless 2>"$work/err")
  code=$?
  set -e
  [ "$code" = 0 ] || fail "exit $code: $(tail -5 "$work/err")"
  grep -q 'logo logo\\.*\.wtb not shown: image levels lie past the end of the image' "$work/err" || fail "no message: $(cat "$work/err")"
  ;;
*) fail "unknown check $check" ;;
esac
echo "ok: $check"
