#!/usr/bin/env bash
# Builds and runs every benchmark program (outside CI). Each prints one line
# per figure: name, value, unit (and the measurement's counters).
# usage: scripts/bench.sh [name-filter]   (e.g. scripts/bench.sh ocean)
#        scripts/bench.sh screens [runs]  (the two main screens alone)
# A run of every benchmark ends with the screens' summary: the battle frame
# under the HUD and the campaign's map screen against the engine's demo
# scene, drawn one after the other, `runs` times (default 3), with the
# ratios of their medians and 99th percentiles; the last lines give the
# median ratio over the runs. Before the first run and after the last, the
# machine's own stalls are measured (bench_machine_stalls): where some
# processor is taken away for over 10 ms in more than about 1 % of 20 ms
# windows, the frames' 99th percentiles measure the machine more than the
# programs. The renderer's own settings come from the
# environment as for the game (e.g. LP_NUM_THREADS); JOBS caps the build's
# parallel jobs; BENCH_NO_BUILD=1 runs the programs already built.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${BENCH_NO_BUILD:-}" ]; then
  bash scripts/setup.sh
  bash scripts/build.sh build-bench -DVORNA_BENCH=ON -DVORNA_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
fi
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null

# The value of a figure in a benchmark's output.
figure() { awk -v n="$1" '$1 == n { print $2; exit }' <<<"$2"; }

# What the machine does to a busy program for three seconds.
stalls() {
  local out
  out=$(build-bench/bench/bench_machine_stalls 3) || return 1
  printf 'machine stalls %-6s longest %6.1f ms   over 10 ms %5.2f/s per thread   20 ms windows held up %5.1f %%\n' "$1" \
    "$(figure machine/longest_stall "$out")" "$(figure machine/stalls_over_10ms "$out")" \
    "$(figure machine/windows_held_up "$out")"
}

# The three frames, `runs` times, and their ratios.
screens() {
  local runs=${1:-3} i battle campaign demo
  local -a rb rc pb pc
  echo "== screens: battle frame and campaign map frame against the demo scene, 1024x768"
  stalls before
  for ((i = 1; i <= runs; ++i)); do
    demo=$(cd build-bench/bin && ../bench/bench_engine3_render 300)
    battle=$(cd build-bench/bin && ../bench/bench_seabattle_battle_frame 300 --frame)
    campaign=$(cd build-bench/bin && ./bench_campaign_turns 0 300 --draw)
    local d dp b bp c cp
    d=$(figure render_demo/frame "$demo"); dp=$(figure render_demo/frame_p99 "$demo")
    b=$(figure battle_frame/frame_median "$battle"); bp=$(figure battle_frame/frame_p99 "$battle")
    c=$(figure campaign_map_screen_frame_1024x768_median "$campaign")
    cp=$(figure campaign_map_screen_frame_1024x768_p99 "$campaign")
    if [ -z "$d" ] || [ -z "$b" ] || [ -z "$c" ]; then
      echo "screens: a benchmark gave no frame figure" >&2
      return 1
    fi
    awk -v i="$i" -v d="$d" -v dp="$dp" -v b="$b" -v bp="$bp" -v c="$c" -v cp="$cp" 'BEGIN {
      printf "run %d\n", i
      printf "  %-28s median %8.3f ms   p99 %8.3f ms\n", "demo scene", d, dp
      printf "  %-28s median %8.3f ms   p99 %8.3f ms   ratio %5.2f   p99 ratio %5.2f\n", "battle frame", b, bp, b / d, bp / d
      printf "  %-28s median %8.3f ms   p99 %8.3f ms   ratio %5.2f   p99 ratio %5.2f\n", "campaign map frame", c, cp, c / d, cp / d
    }'
    rb+=("$(awk -v x="$b" -v d="$d" 'BEGIN { print x / d }')")
    rc+=("$(awk -v x="$c" -v d="$d" 'BEGIN { print x / d }')")
    pb+=("$(awk -v x="$bp" -v d="$d" 'BEGIN { print x / d }')")
    pc+=("$(awk -v x="$cp" -v d="$d" 'BEGIN { print x / d }')")
  done
  stalls after
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }'; }
  echo "median over $runs runs (goal: ratio <= 3.7, p99 ratio <= 5):"
  echo "  battle/demo    ratio $(median "${rb[@]}")   p99 ratio $(median "${pb[@]}")"
  echo "  campaign/demo  ratio $(median "${rc[@]}")   p99 ratio $(median "${pc[@]}")"
}

if [ "${1:-}" = screens ]; then
  screens "${2:-3}"
  exit $?
fi

status=0
# Most programs are in bench/; those that read the game's data through the
# programs' own folder live beside the programs, in bin/.
for b in build-bench/bench/* build-bench/bin/bench_*; do
  # The folder also holds the build's own folders and files.
  [ -f "$b" ] && [ -x "$b" ] || continue
  name=$(basename "$b")
  [[ "$name" == *"${1:-}"* ]] || continue
  echo "== $name"
  # The programs find the demo data beside the binaries.
  if ! (cd build-bench/bin && "../${b#build-bench/}"); then
    echo "$name failed" >&2
    status=1
  fi
done
if [ -z "${1:-}" ]; then
  screens 3 || status=1
fi
exit $status
