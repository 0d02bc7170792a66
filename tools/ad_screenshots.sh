#!/usr/bin/env bash
# The README's pictures of the three house ads that show in a web view (banner, whole-screen
# page, 3d cube), each over the game-over screen where the game shows its ads, drawn by the web
# engine (WebKitGTK) in a real window under a virtual X display.
#
#   tools/ad_screenshots.sh                 builds build/release and writes docs/screenshots/ad-*.png
#   QH_BUILD=DIR tools/ad_screenshots.sh    builds and uses that build folder instead
#   QH_DISPLAY=:240 tools/ad_screenshots.sh uses that X display number for its Xvfb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QH_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target quillhaven quillhaven_adserver quillhaven-webkit
out=docs/screenshots
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/qh-ad-shots-XXXXXX")
display=${QH_DISPLAY:-:$((300 + $$ % 5000))}
Xvfb "$display" -screen 0 1280x800x24 >"$work/xvfb.log" 2>&1 &
xvfb=$!
port=$((20000 + $$ % 20000))
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
sleep 1
for pair in banner:1-banner html5:2-html5 3d:3-3d; do
  name=${pair%%:*}
  ad=${pair#*:}
  "$build/quillhaven_adserver" --port "$port" --decision orrowick --ad "$ad" >"$work/server-$name.log" 2>&1 &
  server=$!
  sleep 0.5
  # A first game over (no rating prompt due) asks for an ad when its reward message is answered.
  # The window's clock is the wall clock, so the page has loaded and its animations run by 7 s.
  DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/quillhaven" --scene gameOver --answer-alerts 1 \
    --ad-server "http://127.0.0.1:$port/" --window 1136x640 --data-dir "$work/data-$name" \
    --screenshot "$out/ad-$name.png" --at 7000 >"$work/game-$name.log" 2>&1 || { cat "$work/game-$name.log"; exit 1; }
  grep -q "ad pages drawn by WebKitGTK" "$work/game-$name.log" || { echo "ad_screenshots: the web engine did not start"; cat "$work/game-$name.log"; exit 1; }
  # A picture taken before the page came would show the game-over screen alone: look at each one.
  grep -q "GET /ads/.*\.css" "$work/server-$name.log" || { echo "ad_screenshots: the ad's page was never asked for"; cat "$work/server-$name.log"; exit 1; }
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=""
  echo "ad_screenshots: $out/ad-$name.png"
done
