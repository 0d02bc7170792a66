#!/usr/bin/env bash
# Fails on an #include that reaches up a layer: each layer may include only itself and the
# layers it links (the targets of the folders' CMakeLists.txt). Tests, benchmarks, fuzz targets,
# samples and tools stand outside the game and may include anything.
#   bash tools/check_layers.sh        (from anywhere; prints every offending line)
set -euo pipefail
cd "$(dirname "$0")/.."

# The layer a path belongs to, or nothing when it is outside the layers.
layer_of() {
  case "$1" in
    engine/core/*) echo core ;;
    services/files/*) echo files ;;
    engine/sdl/*) echo sdl ;;
    services/*) echo services ;;
    state/*) echo state ;;
    game/*) echo play ;;
    progress/* | menus/*) echo screens ;;
    social/*) echo social ;;
    ads/*) echo ads ;;
    app/*) echo app ;;
    # The tests' support (recorder, fakes, fixtures) is never part of the game: no layer may
    # include it, so the game cannot come to need qh_test_support.
    tests/*) echo tests ;;
  esac
}

# What each layer may include: itself and everything it links, directly or not.
declare -A may=(
  [core]="core"
  [files]="files core"
  [sdl]="sdl files core"
  [services]="services sdl files core"
  [state]="state services sdl files core"
  [play]="play state services sdl files core"
  [screens]="screens play state services sdl files core"
  [social]="social screens play state services sdl files core"
  [ads]="ads services sdl files core"
  [app]="app social ads screens play state services sdl files core"
)

bad=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${rest#*:}")
  from=$(layer_of "$file")
  to=$(layer_of "$included")
  [[ -z $from || -z $to ]] && continue
  if [[ " ${may[$from]} " != *" $to "* ]]; then
    echo "$file:$line: the $from layer includes $included, of the $to layer above it"
    bad=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include "' engine services state game progress menus social ads app \
           --include='*.h' --include='*.cpp')
if ((bad)); then
  echo "layers: includes reach up (see docs/ARCHITECTURE.md for which layer stands on which)"
  exit 1
fi
echo "layers: every include points down or stays in its layer"
