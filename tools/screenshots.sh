#!/usr/bin/env bash
# The README's pictures, taken from the real game: the main menu and a game in each of the four
# worlds, played by the bot (same seed every time, so a refresh only changes what the code
# changed). Headless, so no display is needed.
#
#   tools/screenshots.sh            builds build/release (as ./run.sh does) and writes docs/screenshots/
#   QH_BUILD=DIR tools/screenshots.sh                 builds and uses that build folder instead
#   QH_BIN=path/to/quillhaven tools/screenshots.sh    uses that executable, building nothing
#
# Then every scene in every world at two window shapes (a phone's 1136 x 640 and the wide
# 1600 x 600) into docs/screenshots/<shape>/world-<n>/<scene>.png, to look them over by eye.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${QH_BIN:-}
if [ -z "$bin" ]; then
  build=${QH_BUILD:-build/release}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target quillhaven
  bin=$build/quillhaven
fi
out=docs/screenshots
size=1280x720
mkdir -p "$out"
data=$(mktemp -d "${TMPDIR:-/tmp}/qh-shots-XXXXXX")
trap 'rm -rf "$data"' EXIT
shot() {  # name, then the game's options
  local name=$1
  shift
  SDL_AUDIODRIVER=dummy "$bin" --headless --answer-alerts 1 --window "$size" --seed 7 \
    --screenshot "$out/$name.png" "$@" >"$data/$name.log" 2>&1 || { cat "$data/$name.log"; exit 1; }
  echo "screenshots: $out/$name.png"
}

# A first start (the sound question, the welcome fox) once, so the menu shows as players see it
# every day after.
"$bin" --headless --answer-alerts 1 --at 100 --data-dir "$data/menu" >/dev/null 2>&1
shot menu --data-dir "$data/menu" --at 2500
# The second wave, with a skunk's cloud. The bot is slowed to a 1.5 s reaction: at its usual
# 450 ms it kills every fox at the edge of the screen and the pictures show an empty field.
for world in 1 2 3 4; do
  shot "world-$world" --data-dir "$data/w$world" --scene scene --world "$world" --autoplay \
    --autoplay-reaction 1500 --at 40000
done

# Every scene in every world at two shapes: the menu two and a half seconds in (its fox gone),
# the others as they stand a second after they were opened.
for size in 1136x640 1600x600; do
  for world in 1 2 3 4; do
    mkdir -p "$out/$size/world-$world"
    for scene in menu worldScene storeScene scene gameOver optmenu scoremenu sliderScene; do
      "$bin" --headless --answer-alerts 1 --at 100 --data-dir "$data/$size-$world-$scene" >/dev/null 2>&1
      SDL_AUDIODRIVER=dummy "$bin" --headless --answer-alerts 1 --window "$size" --seed 7 \
        --data-dir "$data/$size-$world-$scene" --world "$world" --scene "$scene" --at 3500 \
        --screenshot "$out/$size/world-$world/$scene.png" >"$data/$size-$world-$scene.log" 2>&1 ||
        { cat "$data/$size-$world-$scene.log"; exit 1; }
    done
    echo "screenshots: $out/$size/world-$world/"
  done
done
