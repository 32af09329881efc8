#!/usr/bin/env bash
# Runs the game executable headless and checks what a user would see.
# Usage: program_checks.sh <check> <path to qtx> <path to qtx_makedata>
# Each check runs on a private data root holding the generated default tree.
set -euo pipefail
check=$1; qtx=$2; makedata=$3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run" QTX_SAVE_DIR="$work/save" QTX_DATA_ROOT="$work/data"
mkdir -p "$XDG_RUNTIME_DIR" "$QTX_DATA_ROOT"
fail() { echo "FAIL: $*" >&2; exit 1; }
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
*) fail "unknown check $check" ;;
esac
echo "ok: $check"
