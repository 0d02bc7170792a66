#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address + undefined sanitizers) and runs each for a given
# time, at most two at once, starting from the committed seeds in fuzz/corpus/<target>/.
#
#   bash tools/fuzz.sh              # 30 s per target (the test command's run)
#   bash tools/fuzz.sh 600          # the long run: at least 10 minutes per target
#   bash tools/fuzz.sh 600 html_fuzz oauth_fuzz   # only some targets
#
# Environment: FUZZ_BUILD_DIR (default build/fuzz), FUZZ_PARALLEL (targets at once, 1 or 2).
# New inputs found go into <build>/corpus/<target>/, never into the committed seeds. A failing
# input is written to <build>/artifacts/ and the command to replay it is printed; the script
# then exits non-zero. The last line per target gives its executions.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
build=${FUZZ_BUILD_DIR:-build/fuzz}
parallel=${FUZZ_PARALLEL:-2}
if [ "$parallel" -gt 2 ]; then parallel=2; fi

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-4}" --target fuzzers >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

mkdir -p "$build/artifacts" "$build/fuzz-logs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local t=$1 seeds="fuzz/corpus/${1%_fuzz}" work="$build/corpus/${1%_fuzz}" log="$build/fuzz-logs/$1.log"
  mkdir -p "$work"
  local rc=0
  "$build/$t" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" >"$log" 2>&1 || rc=$?
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if [ $rc -eq 0 ]; then
    echo "fuzz: $t clean for ${seconds}s, $execs executions"
  else
    echo "fuzz: $t FAILED (exit $rc) after $execs executions; log: $log"
    grep -E 'ERROR: |PROPERTY FAILED|runtime error|Test unit written' "$log" | head -5 | sed 's/^/  /'
    local unit
    unit=$(grep -o "$build/artifacts/$t-[^ ]*" "$log" | head -1 || true)
    [ -n "$unit" ] && echo "  replay: $build/$t $unit"
  fi
  return $rc
}

failed=0
running=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  running=$((running + 1))
  if [ $running -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ $failed -ne 0 ]; then
  echo "fuzz: at least one target failed"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets clean"
