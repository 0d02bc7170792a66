#!/usr/bin/env bash
# Builds the benchmarks (Release, QH_BENCH=ON) and runs every one of them, then prints one
# Markdown table of what was measured against the targets. The programs that draw run on the
# accelerated renderer; without a display they are run under Xvfb, whose OpenGL is Mesa's CPU
# rasteriser.
#
#   tools/bench.sh                 everything, full length (a few minutes)
#   tools/bench.sh --quick         shorter runs, for a look
#   tools/bench.sh --table         only the table again, from the raw output of the last run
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
    --table) TABLE_ONLY=1 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "bench.sh: unknown argument $a" >&2; exit 2 ;;
  esac
done

TABLE_ONLY="${TABLE_ONLY:-0}"
OUT="$BUILD/bench-out"
if [ "$TABLE_ONLY" = 0 ]; then
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQH_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target quillhaven frame_bench render_bench sim_bench startup_bench micro_bench \
  htmlParser_bench core_bench >/dev/null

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
  FRAMES=600; MIN_TIME=0.1; RUNS=5; GAMES=1; LONG_MS=600000; COST_FRAMES=150; SETTLE_S=4; STILL_S=5
else
  FRAMES=3000; MIN_TIME=0.5; RUNS=11; GAMES=3; LONG_MS=7200000; COST_FRAMES=450; SETTLE_S=5; STILL_S=10
fi

echo "bench: frame harness ($FRAMES frames)..." >&2
# --check draws frames of the stress field and of a typical frame of each world both the old and
# the new way and fails the run if a pixel differs where it may not.
display ./frame_bench --frames "$FRAMES" --check >"$OUT/frame.txt" 2>"$OUT/frame.err"
# The draw-cost table: the stress field and a typical frame (the bot at wave 3) with llvmpipe on
# all cores, on 2 threads and on 1 (LP_NUM_THREADS=0: rasterised on the drawing thread), and on
# SDL's software renderer; each drawn the new way and the old way in the same sitting.
: >"$OUT/cost.txt"
cost() {  # label, then frame_bench arguments; environment before the call
  echo "bench: draw cost, $1..." >&2
  shift
  display ./frame_bench --frames "$COST_FRAMES" "$@" 2>>"$OUT/cost.err" | grep '^RESULT frame.draw' >>"$OUT/cost.txt"
}
for way in "" --old; do
  cost "stress, all cores $way" $way
  LP_NUM_THREADS=2 cost "stress, 2 threads $way" $way
  LP_NUM_THREADS=0 cost "stress, 1 thread $way" $way
  SDL_RENDER_DRIVER=software cost "stress, software $way" --driver software $way
  cost "typical Classic, all cores $way" --typical 1 $way
  LP_NUM_THREADS=0 cost "typical Classic, 1 thread $way" --typical 1 $way
done
for world in 2 3 4; do LP_NUM_THREADS=0 cost "typical world $world, 1 thread" --typical "$world"; done
LP_NUM_THREADS=0 cost "the menu standing still, 1 thread" --still
cost "the menu standing still, all cores" --still
# The menu standing still in a real window: the game as a player starts it (the sound question
# answered), left alone; the CPU time of all its threads over STILL_S seconds, once it has
# settled, per second. Nothing moves there, so nothing should be drawn.
: >"$OUT/still.txt"
# Run inside the display as a script of its own (xvfb-run's sh passes no shell functions on):
# the game's CPU time per second over STILL_S s in a window, after SETTLE_S s.
STILL_CPU='
  data="$(mktemp -d)"
  ./quillhaven --resources "$ROOT" --data-dir "$data" --answer-alerts 1 --mute --window 960x640 >"$data/out" 2>&1 &
  pid=$!
  sleep "$SETTLE_S"
  # utime + stime of the whole process (every thread, llvmpipe'"'"'s too), in clock ticks
  a=$(awk "{print \$14 + \$15}" "/proc/$pid/stat")
  sleep "$STILL_S"
  b=$(awk "{print \$14 + \$15}" "/proc/$pid/stat")
  kill "$pid"; wait "$pid" 2>/dev/null
  rm -rf "$data"
  echo "RESULT still threads=${LP_NUM_THREADS:-all} seconds=$STILL_S cpuMsPerS=$(awk -v t="$(getconf CLK_TCK)" \
    -v d="$((b - a))" -v s="$STILL_S" "BEGIN {printf \"%.1f\", d * 1000 / t / s}")"'
export SETTLE_S STILL_S ROOT
echo "bench: the menu standing still, llvmpipe on one thread, then on all cores..." >&2
LP_NUM_THREADS=0 display bash -c "$STILL_CPU" >>"$OUT/still.txt" 2>>"$OUT/still.err"
(unset LP_NUM_THREADS; display bash -c "$STILL_CPU" >>"$OUT/still.txt" 2>>"$OUT/still.err")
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
./htmlParser_bench --benchmark_min_time="$MIN_TIME" --benchmark_filter='^ad' --benchmark_out="$OUT/html.json" \
  --benchmark_out_format=json >"$OUT/html.txt" 2>&1
./core_bench --benchmark_min_time="$MIN_TIME" --benchmark_out="$OUT/core.json" --benchmark_out_format=json \
  >"$OUT/core.txt" 2>&1

fi

python3 - "$OUT" "$(uname -m)" "$(nproc)" <<'PY'
import json, re, sys, os
out, arch, cores = sys.argv[1], sys.argv[2], sys.argv[3]

def results(name):
    rows = []
    if not os.path.exists(os.path.join(out, name)):  # a run from before that program was measured
        return rows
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
    if kind not in ("frame.update", "frame.draw"):
        continue
    p50, p99, worst = float(r["p50"]), float(r["p99"]), float(r["worst"])
    if kind == "frame.update":
        table.append(("frame: update alone (stress field)", f"p50 {p50:.3f} · p99 {p99:.3f} · worst {worst:.3f} ms",
                      "p99 ≤ 0.5 ms", verdict(p99 <= 0.5)))
    elif kind == "frame.draw":
        table.append((f"frame: update + draw 960×640 ({r['renderer']})",
                      f"p50 {p50:.2f} · p99 {p99:.2f} · worst {worst:.2f} ms", "p99 ≤ 8 ms", verdict(p99 <= 8)))
for name, how in (("render.txt", "SDL batching on"), ("render_nobatch.txt", "SDL batching off")):
    for kind, r in results(name):
        ratio = float(r["ratio"])
        table.append((f"renderer: {r['n']} sprites, engine vs plain SDL_RenderCopyEx ({how})",
                      f"{float(r['engine']):.2f} vs {float(r['plain']):.2f} ms = {ratio:.2f}", "≤ 1.0",
                      verdict(ratio <= 1.0)))
for kind, r in results("frame.txt"):
    if kind != "check":
        continue
    field = "stress field" if r["field"] == "0" else f"typical frame, world {r['field']}"
    exact, outside, corners = int(r["exact"]), int(r["outside"]), int(r["corners"])
    rounding = int(r.get("rounding", 0))
    table.append((f"pixels, new way vs old ({field}, {r['frames']} frames, frame_bench --check)",
                  f"{exact} differ where nothing may change; {rounding} by one level (trimmed pictures' rounding); "
                  f"{outside} elsewhere; {corners} on the outlines of rounded rectangles "
                  f"(largest channel difference {r['maxDelta']})", "0; ±1 only; 0; outlines only",
                  verdict(exact == 0 and outside == 0)))
for kind, r in results("frame.txt"):
    if kind != "keptcheck":
        continue
    field = "stress field" if r["field"] == "0" else f"typical frame, world {r['field']}"
    differ, unexplained = int(r["differ"]), int(r["unexplained"])
    table.append((f"pixels, kept picture ({field}, {r['frames']} frames, frame_bench --check)",
                  f"{differ} differ between redrawing the changed tiles ({100 * float(r['redrawn']):.1f} % of them) and "
                  f"redrawing all; against the window {r['window']} (largest channel difference {r['windowMaxDelta']})",
                  "0; ±2 only", verdict(differ == 0 and unexplained == 0)))
for kind, r in results("still.txt"):
    cpu = float(r["cpuMsPerS"])
    threads = "one llvmpipe thread" if r["threads"] == "0" else "llvmpipe on all cores"
    table.append((f"still screen: the menu left alone {r['seconds']} s in a window, {threads}",
                  f"{cpu:.1f} ms of CPU per second", "< 20 ms per second", verdict(cpu < 20)))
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

cost = {}
for kind, r in results("cost.txt"):
    threads = {"all": "all cores", "2": "2 threads", "0": "1 thread"}[r["threads"]]
    setting = "SDL software renderer" if r["renderer"] == "software" else f"llvmpipe, {threads}"
    cost[(r["field"], setting, r["way"])] = r

def goal(field, setting, key, limit):
    r = cost.get((field, setting, "new"))
    return None if r is None else (float(r[key]) <= limit)

goals = {
    ("stress", "llvmpipe, 1 thread"): [("p99", 12)],
    ("typical1", "llvmpipe, 1 thread"): [("p99", 6)],
    ("typical2", "llvmpipe, 1 thread"): [("p99", 6)],
    ("typical3", "llvmpipe, 1 thread"): [("p99", 6)],
    ("typical4", "llvmpipe, 1 thread"): [("p99", 6)],
    ("stress", "llvmpipe, all cores"): [("p99", 6), ("cpu50", 12), ("calls", 60)],
}
costRows = []
for (field, setting, way), r in cost.items():
    name = {"stress": "stress field", "still": "the menu standing still"}.get(field, f"typical frame, world {field[-1]}")
    if "presented" in r:
        name += f" ({r['presented']} of {r['frames']} frames presented)"
    aim = goals.get((field, setting), []) if way == "new" else []
    ok = all(float(r[k]) <= v for k, v in aim)
    aims = ", ".join(f"{ {'p99': 'p99', 'cpu50': 'CPU', 'calls': 'calls'}[k]} ≤ {v}" for k, v in aim)
    costRows.append((f"{name}, {setting}, {way} way",
                     f"{float(r['p50']):.1f}", f"{float(r['p99']):.1f}",
                     f"{float(r['cpu50']):.1f} (p99 {float(r['cpu99']):.1f})", r["calls"], r["kpx"],
                     aims or "—", (verdict(ok) if aim else "")))

print(f"Measured on {cores} cores ({arch}); wall-clock figures depend on what else the machine runs.\n")
if costRows:
    print("| frame (update + draw, 960×640) | p50 ms | p99 ms | CPU ms per frame, all threads | draw calls | thousand pixels of triangles | goal | |")
    print("|---|---|---|---|---|---|---|---|")
    for row in costRows:
        print("| " + " | ".join(row) + " |")
    print()
print("| benchmark | measured | target | |")
print("|---|---|---|---|")
for row in table:
    print("| " + " | ".join(row) + " |")
PY
