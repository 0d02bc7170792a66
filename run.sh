#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build build/release --target quillhaven
exec ./build/release/quillhaven "$@"
