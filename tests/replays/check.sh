#!/usr/bin/env bash
# check.sh GAME REPLAY EXPECTED: plays the replay headless in a fresh documents folder and wants
# the exit code EXPECTED (0 the recorded result, 3 another one, 2 refused). With 0 the report
# must say so too. Nothing may be written into the documents folder but the log (and the
# folder lock every run takes).
set -u
game=$1 replay=$2 want=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$game" --replay "$replay" --headless --data-dir "$dir/docs" --report "$dir/report.json" 2>"$dir/err"
rc=$?
tail -n 1 "$dir/err"
if [ "$rc" != "$want" ]; then
  echo "exit code $rc, wanted $want"; tail -n 20 "$dir/err"; exit 1
fi
if [ "$want" = 0 ] && ! grep -q '"outcome": "same"' "$dir/report.json"; then
  echo "the report does not say the result was the same"; cat "$dir/report.json"; exit 1
fi
if [ "$want" = 2 ] && [ -e "$dir/report.json" ]; then echo "a refused replay wrote a report"; exit 1; fi
written=$(cd "$dir/docs" 2>/dev/null && find . -type f ! -name 'quillhaven.log*' ! -name 'quillhaven.lock' | sort)
if [ -n "$written" ]; then echo "the replay wrote into the documents folder: $written"; exit 1; fi
exit 0
