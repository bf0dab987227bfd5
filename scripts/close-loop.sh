#!/usr/bin/env bash
# Closes both programs' windows in a loop on a busy machine and tells how each
# close ended: every round starts `seabattle` and `campaign` side by side on an
# X server of the loop's own, waits until each has logged the start of its main
# loop and then a moment drawn anew each round (its first screen up: the menu,
# or the campaign's logo or the menu after it), then asks its window to close
# as a window manager does (WM_DELETE_WINDOW). A program still running 10 s
# after its log's last line was written is held: the stacks of all its threads
# (gdb) and their processor times are kept, then it is killed; one still
# running 5 s after its close has its stacks kept too, whether it ends later or
# not. Not part of CI.
#
# usage: scripts/close-loop.sh [ROUNDS]   (default 150 rounds: 300 closes)
# environment:
#   BUILD_DIR     the build folder (default build); built first, with the
#                 tests (the loop's window closer is one of them)
#   LOOP_CORES    the cores everything runs on (default: every core)
#   BURNERS       busy loops beside the programs (default 5 per core)
#   LOOP_DIR      where each round's logs and any stacks are kept (default
#                 $BUILD_DIR/close-loop)
#   LOOP_WAIT_MS  the longest wait after the first screen before the close,
#                 drawn anew each round (default 3000)
# Exit code 0 when every program ended by itself after its close.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-150}
case "$rounds" in '' | *[!0-9]*) echo "usage: $0 [ROUNDS]" >&2; exit 2 ;; esac
dir=${BUILD_DIR:-build}
cores=${LOOP_CORES:-0-$(($(nproc) - 1))}
burners=${BURNERS:-$((5 * $(nproc)))}
out=${LOOP_DIR:-$dir/close-loop}
wait_ms=${LOOP_WAIT_MS:-3000}

bash scripts/setup.sh
bash scripts/build.sh "$dir" -DVORNA_TESTS=ON -DVORNA_TOOLS=ON
bin=$(cd "$dir/bin" && pwd)
closer="$bin/vorna_closewindow"
[ -x "$closer" ] || { echo "no $closer: the X11 development files are missing" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out"/round-* "$out"/lane-*

# Everything this script started, ended however it ends.
pids=()
xvfb=""
stop_all() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# An X server of its own, on the first free display from :70.
display=70
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
taskset -c "$cores" Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.txt" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

for ((i = 0; i < burners; ++i)); do
  taskset -c "$cores" bash -c 'while :; do :; done' &
  pids+=("$!")
done

# Each program gets a folder of its own: a copy of it beside links to the
# demo data, its settings files copied (it may write them), its saves and
# per-user folder its own.
lane() {
  local program=$1 folder="$out/lane-$1"
  mkdir -p "$folder/Saves" "$folder/documents"
  cp "$bin/$program" "$folder/$program"
  local e name
  for e in "$bin"/*; do
    name=$(basename "$e")
    case "$name" in *.log | Saves | Screenshots | folders.ini | engine.ini) continue ;; esac
    [ -f "$e" ] && [ -x "$e" ] && continue
    ln -sfn "$e" "$folder/$name"
  done
  for name in folders.ini engine.ini; do [ -f "$bin/$name" ] && cp "$bin/$name" "$folder/$name"; done
  echo "$folder"
}
declare -A folder=([seabattle]=$(lane seabattle) [campaign]=$(lane campaign))
declare -A logname=([seabattle]=Vorna3Log.log [campaign]=VornaLog.log)
# The line both programs log as their main loop begins.
loop_begins="Start Main Loop"

now_ms() { date +%s%3N; }
load1() { cut -d' ' -f1 /proc/loadavg; }

# Starts a program; its pid in started_pid.
start() {
  local program=$1 f=${folder[$1]}
  rm -f "$f/${logname[$program]}"
  (
    cd "$f"
    export SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null XDG_DATA_HOME="$f/documents" NO_AT_BRIDGE=1
    exec taskset -c "$cores" "./$program" >"$f/output.txt" 2>&1
  ) &
  started_pid=$!
}

# Whether the program's log holds the line.
logged() { grep -qF -- "$2" "${folder[$1]}/${logname[$1]}" 2>/dev/null; }

# Keeps what a program shows that has not ended: the stacks of all its
# threads (gdb, first: the program may still end meanwhile), each thread's
# state and processor time, its log's end.
keep_threads() {
  local program=$1 pid=$2 keep=$3
  mkdir -p "$keep"
  timeout 120 gdb -p "$pid" -batch -nx -ex "set pagination off" -ex "thread apply all bt" \
    >"$keep/stacks.txt" 2>&1 || true
  {
    echo "load: $(cat /proc/loadavg)"
    for t in /proc/"$pid"/task/*; do
      [ -r "$t/stat" ] || continue
      # comm may hold spaces: the fields after its closing bracket.
      local stat rest
      stat=$(cat "$t/stat" 2>/dev/null) || continue
      rest=${stat##*) }
      read -r state _ _ _ _ _ _ _ _ _ _ utime stime _ <<<"$rest"
      echo "thread $(basename "$t") $(cat "$t/comm" 2>/dev/null): state $state, user $utime, system $stime ticks"
    done
  } >"$keep/threads.txt"
  cp "${folder[$program]}/${logname[$program]}" "${folder[$program]}/output.txt" "$keep/" 2>/dev/null || true
}

closes=0 ended=0 slow=0 held=0 unseen=0 failed=0
loads=()
report() {
  local sum=0 n=${#loads[@]} least="" most=""
  for l in "${loads[@]}"; do
    sum=$(awk -v a="$sum" -v b="$l" 'BEGIN { print a + b }')
    [ -z "$least" ] || awk -v a="$l" -v b="$least" 'BEGIN { exit !(a < b) }' && least=$l
    [ -z "$most" ] || awk -v a="$l" -v b="$most" 'BEGIN { exit !(a > b) }' && most=$l
  done
  local mean=0
  [ "$n" -gt 0 ] && mean=$(awk -v s="$sum" -v n="$n" 'BEGIN { printf "%.1f", s / n }')
  echo "closes $closes: ended by themselves $ended (still running 5 s after the close: $slow), still running 10 s after their log's last line $held, ended otherwise $failed; windows not shown $unseen; load at the closes ${least:-?}-${most:-?} (mean $mean)"
}

for ((round = 1; round <= rounds; ++round)); do
  declare -A pid=() closed_at=()
  for program in seabattle campaign; do
    start "$program"
    pid[$program]=$started_pid
  done
  # Each program is closed once its first screen shows, after a wait of its
  # own drawn anew (the logo still up, or the menu after it).
  for program in seabattle campaign; do
    p=${pid[$program]}
    deadline=$(($(now_ms) + 180000))
    while ! logged "$program" "$loop_begins" && kill -0 "$p" 2>/dev/null && [ "$(now_ms)" -lt "$deadline" ]; do
      sleep 0.1
    done
  done
  for program in seabattle campaign; do
    p=${pid[$program]}
    sleep "$(awk -v ms=$((RANDOM % (wait_ms + 1))) 'BEGIN { printf "%.3f", ms / 1000 }')"
    sent=1
    for _ in $(seq 100); do
      "$closer" "$p" && { sent=0; break; }
      kill -0 "$p" 2>/dev/null || break
      sleep 0.1
    done
    closes=$((closes + 1))
    loads+=("$(load1)")
    if [ "$sent" -ne 0 ]; then
      unseen=$((unseen + 1))
      echo "round $round: $program (pid $p) showed no window" >&2
      mkdir -p "$out/round-$round-$program"
      cp "${folder[$program]}/${logname[$program]}" "${folder[$program]}/output.txt" "$out/round-$round-$program/" 2>/dev/null || true
    fi
    closed_at[$program]=$(now_ms)
  done
  # Waits for both ends: a program whose log has not grown for 10 s while
  # it still runs is held.
  for program in seabattle campaign; do
    p=${pid[$program]}
    log="${folder[$program]}/${logname[$program]}"
    looked=0
    while kill -0 "$p" 2>/dev/null && [ "$(awk -v s="$(stat -c %Y "$log" 2>/dev/null || echo 0)" -v n="$(date +%s)" 'BEGIN { print n - s }')" -lt 10 ]; do
      if grep -q "^State: *Z" "/proc/$p/status" 2>/dev/null; then break; fi
      # A program still there 5 s after its close: what it does then is kept
      # (once), whether it ends later or not.
      if [ "$looked" -eq 0 ] && [ $(($(now_ms) - ${closed_at[$program]})) -ge 5000 ]; then
        looked=1
        slow=$((slow + 1))
        echo "round $round: $program (pid $p) still runs 5 s after its close; its threads in $out/round-$round-$program/at-5s" >&2
        keep_threads "$program" "$p" "$out/round-$round-$program/at-5s"
      fi
      sleep 0.1
    done
    if grep -q "^State: *Z" "/proc/$p/status" 2>/dev/null || ! kill -0 "$p" 2>/dev/null; then
      status=0
      wait "$p" || status=$?
      took=$(($(now_ms) - ${closed_at[$program]}))
      if [ "$status" -eq 0 ] && logged "$program" "End"; then
        ended=$((ended + 1))
        [ "$looked" -eq 1 ] && echo "round $round: $program ended by itself ${took} ms after its close" >&2
      else
        failed=$((failed + 1))
        echo "round $round: $program ended with status $status ${took} ms after its close" >&2
        mkdir -p "$out/round-$round-$program"
        cp "$log" "${folder[$program]}/output.txt" "$out/round-$round-$program/" 2>/dev/null || true
      fi
    else
      held=$((held + 1))
      echo "round $round: $program (pid $p) still runs 10 s after its log's last line; its threads in $out/round-$round-$program" >&2
      keep_threads "$program" "$p" "$out/round-$round-$program"
      kill -KILL "$p" 2>/dev/null || true
      wait "$p" 2>/dev/null || true
    fi
  done
  unset pid closed_at
  [ $((round % 10)) -eq 0 ] && echo "round $round/$rounds: $(report)"
done
report
[ "$held" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$unseen" -eq 0 ]
