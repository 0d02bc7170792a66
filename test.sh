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
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"
echo "== tests: release build"
ctest --test-dir build/release -j "$jobs" --output-on-failure --timeout 600
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQH_SANITIZE=ON -DQH_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs" --target quillhaven_tests quillhaven
echo "== tests: address + undefined sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 900
echo "== fuzzing: 30 s per target (the long run: bash tools/fuzz.sh 600)"
bash tools/fuzz.sh 30
