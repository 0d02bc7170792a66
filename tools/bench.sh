#!/usr/bin/env bash
# Builds the benchmarks (Release, QH_BENCH=ON) and runs every one of them, then prints one
# Markdown table of what was measured against the targets. The programs that draw run on the
# accelerated renderer; without a display they are run under Xvfb, whose OpenGL is Mesa's CPU
# rasteriser.
#
#   tools/bench.sh                 everything, full length (a few minutes)
#   tools/bench.sh --quick         shorter runs, for a look
#   BUILD=build/mine tools/bench.sh
#
# The raw output of each program is kept in $BUILD/bench-out/ for a closer look.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build/bench}"
JOBS="${JOBS:-4}"
QUICK=0
for a in "$@"; do
  case "$a" in
    --quick) QUICK=1 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "bench.sh: unknown argument $a" >&2; exit 2 ;;
  esac
done

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQH_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target frame_bench render_bench sim_bench startup_bench micro_bench \
  html_parser_bench core_bench >/dev/null

OUT="$BUILD/bench-out"
mkdir -p "$OUT"
cd "$BUILD"

# Drawing needs a display: the real one if there is one, else a virtual one.
display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x800x24" "$@"; fi
}
# The accelerated renderer by name, with SDL's batching on as the game has it.
export SDL_RENDER_DRIVER=opengl SDL_RENDER_BATCHING=1
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

if [ "$QUICK" = 1 ]; then
  FRAMES=600; MIN_TIME=0.1; RUNS=5; GAMES=1; LONG_MS=600000
else
  FRAMES=3000; MIN_TIME=0.5; RUNS=11; GAMES=3; LONG_MS=7200000
fi

echo "bench: frame harness ($FRAMES frames)..." >&2
# --check first draws frames of the field with the terrain in runs and as one quad and stops
# the run if a single pixel differs.
display ./frame_bench --frames "$FRAMES" --check >"$OUT/frame.txt" 2>"$OUT/frame.err"
echo "bench: renderer against the plain SDL loop..." >&2
display ./render_bench --benchmark_min_time="$MIN_TIME" >"$OUT/render.txt" 2>"$OUT/render.err"
# Once more with SDL's own command batching off, as SDL draws when a driver is named without it.
SDL_RENDER_BATCHING=0 display ./render_bench --benchmark_min_time="$MIN_TIME" >"$OUT/render_nobatch.txt" \
  2>"$OUT/render_nobatch.err"
echo "bench: start-up ($RUNS starts)..." >&2
display ./startup_bench --runs "$RUNS" >"$OUT/startup.txt" 2>"$OUT/startup.err"
echo "bench: whole bot games without drawing..." >&2
./sim_bench --games "$GAMES" >"$OUT/sim.txt" 2>"$OUT/sim.err"
# A bot that does not lose, stopped after LONG_MS of play: the long game of the memory figure.
./sim_bench --reaction 200 --errors 0 --max-ms "$LONG_MS" >"$OUT/sim_long.txt" 2>"$OUT/sim_long.err"
echo "bench: micro-benchmarks..." >&2
./micro_bench --benchmark_min_time="$MIN_TIME" --benchmark_out="$OUT/micro.json" --benchmark_out_format=json \
  >"$OUT/micro.txt" 2>&1
./html_parser_bench --benchmark_min_time="$MIN_TIME" --benchmark_filter='^ad' --benchmark_out="$OUT/html.json" \
  --benchmark_out_format=json >"$OUT/html.txt" 2>&1
./core_bench --benchmark_min_time="$MIN_TIME" --benchmark_out="$OUT/core.json" --benchmark_out_format=json \
  >"$OUT/core.txt" 2>&1

python3 - "$OUT" "$(uname -m)" "$(nproc)" <<'PY'
import json, re, sys, os
out, arch, cores = sys.argv[1], sys.argv[2], sys.argv[3]

def results(name):
    rows = []
    for line in open(os.path.join(out, name)):
        if line.startswith("RESULT "):
            parts = line.split()
            rows.append((parts[1], dict(p.split("=", 1) for p in parts[2:])))
    return rows

def gbench(name):
    data = json.load(open(os.path.join(out, name)))
    return {b["name"]: b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}

def us(b):
    t = b["real_time"]
    return {"ns": t / 1e3, "us": t, "ms": t * 1e3, "s": t * 1e6}[b["time_unit"]]

def verdict(ok):
    return "ok" if ok else "**over**"

table = []
for kind, r in results("frame.txt"):
    p50, p99, worst = float(r["p50"]), float(r["p99"]), float(r["worst"])
    if kind == "frame.update":
        table.append(("frame: update alone (stress field)", f"p50 {p50:.3f} · p99 {p99:.3f} · worst {worst:.3f} ms",
                      "p99 ≤ 0.5 ms", verdict(p99 <= 0.5)))
    else:
        table.append((f"frame: update + draw 960×640 ({r['renderer']})",
                      f"p50 {p50:.2f} · p99 {p99:.2f} · worst {worst:.2f} ms", "p99 ≤ 8 ms", verdict(p99 <= 8)))
for name, how in (("render.txt", "SDL batching on"), ("render_nobatch.txt", "SDL batching off")):
    for kind, r in results(name):
        ratio = float(r["ratio"])
        table.append((f"renderer: {r['n']} sprites, engine vs plain SDL_RenderCopyEx ({how})",
                      f"{float(r['engine']):.2f} vs {float(r['plain']):.2f} ms = {ratio:.2f}", "≤ 1.2",
                      verdict(ratio <= 1.2)))
for line in open(os.path.join(out, "frame.txt")):
    if line.startswith("masked runs against one quad"):
        n = int(line.split(":")[1].split()[0])
        table.append(("terrain drawn in runs vs one quad (frame_bench --check)", f"{n} pixels differ", "0", verdict(n == 0)))
for kind, r in results("startup.txt"):
    later = float(r["later"])
    table.append(("start-up: process start to first drawn menu frame",
                  f"{later:.0f} ms (first start {float(r['first']):.0f}; CPU {float(r['cpu']):.0f} ms); sheets {float(r['sheets']):.0f}, "
                  f"sounds {float(r['sounds']):.0f}, fonts {float(r['fonts']):.1f}, settings {float(r['settings']):.2f} ms",
                  "≤ 300 ms", verdict(later <= 300)))
for kind, r in results("sim.txt"):
    speed = float(r["speed"])
    table.append(("simulation: a whole bot game, nothing drawn",
                  f"{speed:.0f} × real time ({int(r['gameMs'])} game ms in {float(r['wallMs']):.0f} wall ms)",
                  "≥ 1000 ×", verdict(speed >= 1000)))
for kind, r in results("sim_long.txt"):
    rss = float(r["peakRssMB"])
    table.append(("memory: peak resident, a long game (bot that does not lose)",
                  f"{rss:.1f} MB over {int(r['gameMs']) // 1000} s of play; sheet textures {float(r['texturesMB']):.1f} MB",
                  "≤ 150 MB", verdict(rss <= 150)))
table.append(("latency: tap or key → note and fox change", "same frame (tests/perf/latency_test.cpp, event order)",
              "same frame", "test"))
m = gbench("micro.json")
h = gbench("html.json")
c = gbench("core.json")
def add(label, b, note=""):
    if b is None:
        return
    table.append((label, f"{us(b):.2f} µs{note}", "—", ""))
add("tween group: pause + resume, 1000 tweens", m.get("transitPauseResume/1000"))
add("target choice among 100 foxes", m.get("chooseTarget/100"))
ours, lib = h.get("adDescription/ours"), h.get("adDescription/libxml2")
if ours and lib:
    table.append(("10 KB ad description: parse + search, ours vs libxml2",
                  f"{us(ours):.0f} vs {us(lib):.0f} µs = {us(ours) / us(lib):.2f}", "—", ""))
add("OAuth signing of one request", m.get("oauthSign"))
for name, label in (("tweensOneFrame/10000", "core: 10 000 tweens, one frame"),
                    ("timersFiring/10000", "core: 10 000 timers firing, one frame"),
                    ("spritesStep/10000", "core: 10 000 sprites, one frame")):
    add(label, c.get(name))

print(f"Measured on {cores} cores ({arch}); wall-clock figures depend on what else the machine runs.\n")
print("| benchmark | measured | target | |")
print("|---|---|---|---|")
for row in table:
    print("| " + " | ".join(row) + " |")
PY
