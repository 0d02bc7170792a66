#!/usr/bin/env bash
# Regenerates the game's data (sprite sheets, single pictures, achievement images, sounds,
# music, fonts) from the sources under tools/. With --check it regenerates into a temporary
# folder and compares byte for byte with the files in the repository instead.
set -euo pipefail
cd "$(dirname "$0")/.."
PY=/usr/bin/python3  # Debian's python carries pycairo and numpy

if [ "${1:-}" = "--check" ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  "$PY" tools/gen_art/main.py --out "$out" >/dev/null
  "$PY" tools/gen_sound/main.py --out "$out" >/dev/null
  bash tools/gen_sound/copy_fonts.sh "$out" >/dev/null
  status=0
  for dir in graph achievements soundsWithBooost fonts; do
    diff -rq "$out/$dir" "$dir" || status=1
  done
  cmp -s "$out/Icon-72@2x.png" "Icon-72@2x.png" || { echo "Icon-72@2x.png differs"; status=1; }
  if [ $status -eq 0 ]; then echo "game data: regenerated files are identical"; fi
  exit $status
fi

"$PY" tools/gen_art/main.py
"$PY" tools/gen_sound/main.py
bash tools/gen_sound/copy_fonts.sh .
echo "game data regenerated"
