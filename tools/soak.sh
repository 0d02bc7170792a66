#!/usr/bin/env bash
# The long soak, in the address + undefined sanitizer build, headless, no frame limit:
#   1. the bot and the monkey together for HOURS of game time across every scene and world
#      (tests/hardening/soak_test.cpp), with the heap at the menu watched for growth;
#   2. the monkey alone, SEEDS runs of MINUTES of game time each, from a first start;
#   3. the desktop game itself, headless with --autoplay, one whole game in each world.
# Any sanitizer report, any leak at exit, any failed check fails the run; the figures are printed
# at the end (and kept in <build>/soak-logs/).
#
#   bash tools/soak.sh                 # 10 game hours, 20 monkey runs of 30 game minutes
#   bash tools/soak.sh 2 5 10          # HOURS SEEDS MINUTES
#
# Environment: SOAK_BUILD_DIR (default build/asan), QH_SOAK_SEED to replay a soak.
set -euo pipefail
cd "$(dirname "$0")/.."

hours=${1:-10}
seeds=${2:-20}
minutes=${3:-30}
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
for world in 1 2 3 4; do
  [ -f "$logs/desktop-world$world.json" ] && echo "desktop world $world: $(tr -d '\n' <"$logs/desktop-world$world.json" | cut -c1-200)"
done
if [ $failed -ne 0 ]; then
  echo "soak: FAILED"
  exit 1
fi
echo "soak: clean"
