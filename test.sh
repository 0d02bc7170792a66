#!/usr/bin/env bash
# Sets up the machine, builds everything twice (release, and address + undefined sanitizers)
# and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup.sh
jobs=$(nproc)
# A sanitizer build of a large test file takes well over a gigabyte; more compilers than the
# memory holds get killed, so the job count stays within about 2 GiB a job.
mem_jobs=$(( $(awk '/^MemTotal:/{print $2}' /proc/meminfo) / (2 * 1024 * 1024) ))
if [ "$mem_jobs" -ge 1 ] && [ "$mem_jobs" -lt "$jobs" ]; then jobs=$mem_jobs; fi
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
echo "== layers: no include reaches up"
bash tools/check_layers.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
echo "== tests: release build"
ctest --preset release -j "$jobs"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
echo "== tests: address + undefined sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset asan -j "$jobs"
echo "== fuzzing: 30 s per target (the long run: bash tools/fuzz.sh 600)"
bash tools/fuzz.sh 30
