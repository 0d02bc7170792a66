#!/usr/bin/env bash
# The long soak, in the address + undefined sanitizer build, headless, no frame limit:
#   1. the bot and the monkey together for HOURS of game time across every scene and world
#      (tests/hardening/soak_test.cpp), with the heap at the menu watched for growth;
#   2. the monkey alone, SEEDS runs of MINUTES of game time each, from a first start;
#   3. the desktop game itself, headless with --autoplay, one whole game in each world;
#   4. the process killed at random moments of a thousand settings and achievements saves
#      (tests/hardening/files_test.cpp), KILLROUNDS times over.
# Any sanitizer report, any leak at exit, any failed check fails the run; the figures are printed
# at the end (and kept in <build>/soak-logs/): game hours, games per world, the largest enemy
# lists, the heap after warm-up and its growth, kills survived, and the sanitizer reports counted.
#
#   bash tools/soak.sh                 # 10 game hours, 20 monkey runs of 30 game minutes, 5 kill rounds
#   bash tools/soak.sh 2 5 10 1        # HOURS SEEDS MINUTES KILLROUNDS
#
# Environment: SOAK_BUILD_DIR (default build/asan), QH_SOAK_SEED to soak from another seed (the
# default seed is fixed, so the same command gives the same run).
set -euo pipefail
cd "$(dirname "$0")/.."

hours=${1:-10}
seeds=${2:-20}
minutes=${3:-30}
killrounds=${4:-5}
build=${SOAK_BUILD_DIR:-build/asan}
logs="$build/soak-logs"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQH_SANITIZE=ON -DQH_BENCH=OFF >/dev/null
cmake --build "$build" -j "${SOAK_BUILD_JOBS:-4}" --target quillhaven_tests quillhaven >/dev/null
mkdir -p "$logs"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0

run() {  # name, then the command
  local name=$1
  shift
  local start=$SECONDS
  if "$@" >"$logs/$name.log" 2>&1; then
    echo "soak: $name passed in $((SECONDS - start)) s"
  else
    echo "soak: $name FAILED (log: $logs/$name.log)"
    grep -E 'ERROR: |runtime error|Failure|replay|seed' "$logs/$name.log" | head -8 | sed 's/^/  /'
    failed=1
  fi
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error' "$logs/$name.log"; then
    echo "soak: $name has sanitizer reports"
    failed=1
  fi
}

run bot-and-monkey env QH_SOAK_GAME_HOURS="$hours" "$build/quillhaven_tests" --gtest_filter='Soak.*'
run monkey env QH_MONKEY_SEEDS="$seeds" QH_MONKEY_GAME_MINUTES="$minutes" "$build/quillhaven_tests" \
  --gtest_filter='Monkey.*'
run killed-while-saving "$build/quillhaven_tests" --gtest_filter='KilledWhileSaving.*' \
  --gtest_repeat="$killrounds"
for world in 1 2 3 4; do
  dir=$(mktemp -d)
  run "desktop-world$world" "$build/quillhaven" --headless --autoplay --answer-alerts 1 --scene scene \
    --world "$world" --seed "$world" --data-dir "$dir" --report "$logs/desktop-world$world.json"
  rm -rf "$dir"
done

echo "== figures"
grep -h '^soak' "$logs/bot-and-monkey.log" || true
grep -h '^monkey seed .* steps' "$logs/monkey.log" || true
grep -h '^monkey: [0-9]* ms in' "$logs/monkey.log" || true
grep -h '^killed-while-saving: ' "$logs/killed-while-saving.log" || true
awk '/^killed-while-saving: / { kills += $2; saves += $4 }
     END { printf "kills survived: %d, in %d saves completed\n", kills, saves }' "$logs/killed-while-saving.log"
reports=$(cat "$logs"/*.log | grep -cE 'ERROR: [A-Za-z]*Sanitizer|runtime error:' || true)
echo "sanitizer reports (leaks included): $reports"
for world in 1 2 3 4; do
  [ -f "$logs/desktop-world$world.json" ] && echo "desktop world $world: $(tr -d '\n' <"$logs/desktop-world$world.json" | cut -c1-200)"
done
if [ $failed -ne 0 ]; then
  echo "soak: FAILED"
  exit 1
fi
echo "soak: clean"
