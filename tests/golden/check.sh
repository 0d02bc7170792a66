#!/usr/bin/env bash
# check.sh GAME GOLDEN ARGS...: plays the game headless with ARGS in a fresh documents folder
# and wants its end-of-run report to be GOLDEN, byte for byte. A given seed and build play one
# game only, so any change of the game's behaviour (on purpose or not) shows here as a diff.
# A change that alters the game on purpose records the file anew:
#   QH_UPDATE_GOLDEN=1 bash tests/golden/check.sh build/release/quillhaven tests/golden/FILE ARGS...
set -u
game=$1 golden=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$game" --headless --data-dir "$dir/docs" --report "$dir/report.json" "$@" 2>"$dir/err"
rc=$?
if [ "$rc" != 0 ]; then echo "exit code $rc"; tail -n 20 "$dir/err"; exit 1; fi
if [ ! -s "$dir/report.json" ]; then echo "no report written"; tail -n 20 "$dir/err"; exit 1; fi
if [ "${QH_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$dir/report.json" "$golden"
  echo "recorded $golden"
  exit 0
fi
if ! diff -u "$golden" "$dir/report.json"; then
  echo "the report differs from $golden (above: - the committed one, + this run's)"
  exit 1
fi
echo "the report is the committed one"
