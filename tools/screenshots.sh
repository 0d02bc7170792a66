#!/usr/bin/env bash
# The README's pictures, taken from the real game: the main menu and a game in each of the four
# worlds, played by the bot (same seed every time, so a refresh only changes what the code
# changed). Headless, so no display is needed.
#
#   tools/screenshots.sh            builds build/release (as ./run.sh does) and writes docs/screenshots/
#   QH_BUILD=DIR tools/screenshots.sh                 builds and uses that build folder instead
#   QH_BIN=path/to/quillhaven tools/screenshots.sh    uses that executable, building nothing
#
# Then every scene, and every dialog and overlay over its scene, in every world at two window
# shapes (a phone's 1136 x 640 and the wide 1600 x 600) into docs/screenshots/<shape>/world-<n>/
# (<scene>.png, <scene>-<what>.png), to look them over by eye; and the guided first game's steps
# in every world at 960 x 640 and 800 x 800 (scene-guide*.png).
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
touch "$data/started"  # the pictures this run writes are newer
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
# the others as they stand a few seconds after they were opened. Then every dialog and overlay
# over its scene (quillhaven --open list), over a documents folder in which the bot has played
# one game of that world: achievements unlocked, a score in the list, grains earned.
overlays="welcome quit banner world-shortfall shop-hint shop-shortfall pause leave restart rate network
  network-achievements network-scores sign-in-failed credits achievements"
run() {  # picture, log, then the game's options
  local png=$1 logf=$2
  shift 2
  SDL_AUDIODRIVER=dummy "$bin" --headless --window "$size" --seed 7 --screenshot "$png" "$@" >"$logf" 2>&1 ||
    { cat "$logf"; exit 1; }
}
for world in 1 2 3 4; do
  played=$data/played-$world
  "$bin" --headless --answer-alerts 1 --at 100 --data-dir "$played" >/dev/null 2>&1
  SDL_AUDIODRIVER=dummy "$bin" --headless --answer-alerts 1 --seed 7 --data-dir "$played" --world "$world" \
    --scene scene --autoplay >"$data/played-$world.log" 2>&1 || { cat "$data/played-$world.log"; exit 1; }
done
for size in 1136x640 1600x600; do
  for world in 1 2 3 4; do
    dir=$out/$size/world-$world
    mkdir -p "$dir"
    for scene in menu worldScene storeScene scene gameOver optmenu scoremenu sliderScene controls; do
      d=$data/$size-$world-$scene
      "$bin" --headless --answer-alerts 1 --at 100 --data-dir "$d" >/dev/null 2>&1
      run "$dir/$scene.png" "$d.log" --answer-alerts 1 --data-dir "$d" --world "$world" --scene "$scene" --at 3500
    done
    # A first start's sound question, and the reward a game over opens by itself, left unanswered.
    d=$data/$size-$world-sound
    run "$dir/menu-sound.png" "$d.log" --data-dir "$d" --world "$world" --at 1500
    d=$data/$size-$world-reward
    cp -r "$data/played-$world" "$d"
    run "$dir/gameOver-reward.png" "$d.log" --data-dir "$d" --world "$world" --scene gameOver --at 2500
    for what in $overlays; do
      d=$data/$size-$world-$what
      cp -r "$data/played-$world" "$d"
      scene=$("$bin" --open list | awk -v w="$what" '$1 == w { print $3 }' | tr -d :)
      env=()
      [ "$what" = sign-in-failed ] && env=(QUILLHAVEN_GAMENET_FAIL_LOGIN=true)
      # A banner stays two and a half seconds once in; everything else stays until answered.
      at=6000
      [ "$what" = banner ] && at=3500
      env "${env[@]}" SDL_AUDIODRIVER=dummy "$bin" --headless --window "$size" --seed 7 --answer-alerts 1 \
        --data-dir "$d" --world "$world" --open "$what" --at "$at" --screenshot "$dir/$scene-$what.png" \
        >"$d.log" 2>&1 || { cat "$d.log"; exit 1; }
    done
    echo "screenshots: $dir/"
  done
done

# The guided first game a new player meets, step by step, in every world at two shapes (the
# content's own 960 x 640 and a square 800 x 800), each on a new documents folder: the first fox,
# a wrong colour pressed at it, the second and third foxes, the power stones.
for size in 960x640 800x800; do
  for world in 1 2 3 4; do
    dir=$out/$size/world-$world
    mkdir -p "$dir"
    for what in guide guide-wrong guide-2 guide-3 guide-stones; do
      d=$data/$size-$world-$what
      "$bin" --headless --answer-alerts 1 --at 100 --data-dir "$d" >/dev/null 2>&1
      run "$dir/scene-$what.png" "$d.log" --answer-alerts 1 --data-dir "$d" --world "$world" --open "$what" \
        --at 16000
    done
    echo "screenshots: $dir/ (the guide)"
  done
done

# 256 colours keep the pictures a third of their size, and every word and edge as sharp.
if command -v pngquant >/dev/null; then
  find "$out" -name '*.png' -newer "$data/started" -print0 |
    xargs -0 -n 16 -P 4 pngquant --force --skip-if-larger --ext .png --quality 70-100 -- || true
else
  echo "screenshots: pngquant is not installed (tools/setup.sh): the pictures are kept in full colour"
fi
du -sh "$out"
