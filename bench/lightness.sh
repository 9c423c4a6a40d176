#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# How light the tool is, as ratios against anchors run side by side in the
# same run, under one Xvfb of its own:
#
#   bench/lightness.sh [cpu-seconds=20]
#
# (a) start to window mapped, median of 7: the tool against a bare Qt 6
#     Widgets window of the same size (bench/bare_window), both timed by
#     bench/mapwait (fork to the first MapNotify on the root window);
# (b) private memory (RssAnon) 2 s after the start, same runs;
# (c) CPU per poll at a 50 ms interval: the real program polling in its
#     window (the interval typed into 定时时长 and 循环 clicked with xdotool,
#     no hook in the program) and sensortool-cli poll --interval 50 when it
#     is built, each against mbpoll -l 50; all three at once, each on its own
#     sensorsim. CPU is the time on a processor of all the process's threads
#     (/proc/PID/task/*/schedstat, nanoseconds) over the measuring window,
#     utime+stime (/proc/PID/stat, clock ticks) shown beside it; polls are the
#     requests its sensor received in that window;
# (d) last reply byte to values on screen, median and p99: bench/soak
#     --latency on the xcb platform (in-process, shown window), beside the
#     others; the anchor is mbpoll, from the sensor's write of the last byte
#     (sensorsim --stamps) to mbpoll's line of the last value on its stdout.
#
# JOBS (6) is the build's parallelism, BUILD (build) the build folder.
# LIGHTNESS_CLI_ARGS replaces the arguments given to sensortool-cli after the
# device ("--port DEVICE --baud 9600 poll --interval 50" by default; DEVICE
# stands for the sensor's pty).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD:-build}

if [[ -z ${LIGHTNESS_IN_XVFB:-} ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "${JOBS:-6}" --target sensortool sensorsim soak bare_window mapwait \
    linestamp >/dev/null
  if [[ -x $build/bin/sensortool-cli || -x $build/src/cli/sensortool-cli ]]; then
    cmake --build "$build" -j "${JOBS:-6}" --target sensortool-cli >/dev/null
  fi
  LIGHTNESS_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

cpu_seconds=${1:-20}
runs=7
bin=$root/$build
source "$root/bench/common.sh"
# The programs' folder: build/bin, or src/app and src/cli in an older build
# measured beside this one.
programs() { # programs NAME FOLDER: program NAME in $bin/bin, else in $bin/src/FOLDER
  if [[ -e $bin/bin/$1 ]]; then echo "$bin/bin/$1"; else echo "$bin/src/${2}/$1"; fi
}
export XDG_RUNTIME_DIR=$tmp/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A sensor on a pty of its own: sim NAME [LINK]; the device path lands in
# $tmp/NAME.dev, the log (with stamps) in $tmp/NAME.log.
sim() {
  local args=(--hup-timeout 0 --log --stamps --baud 9600)
  [[ -n ${2:-} ]] && args+=(--link "$2")
  "$bin/sim/sensorsim" "${args[@]}" >"$tmp/$1.log" &
  pids+=($!)
  for _ in $(seq 100); do
    [[ -s $tmp/$1.log ]] && break
    sleep 0.05
  done
  head -1 "$tmp/$1.log" >"$tmp/$1.dev"
}

# CPU nanoseconds of all threads of PID.
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'
}
# utime+stime of PID in clock ticks.
cpu_ticks() {
  awk '{ sub(/.*\) /, ""); print $12 + $13 }' /proc/"$1"/stat
}
requests() { grep -c '^RX' "$tmp/$1.log" || true; }

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# p99 by nearest rank.
p99() { sort -g | awk '{ v[NR] = $1 } END { k = int(0.99 * NR); if (k < 0.99 * NR) k++; print v[k] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# The tool's program folder: the program, comm.set and ports/COM1.
mkdir -p "$tmp/tool/ports"
cp "$(programs sensortool app)" "$tmp/tool/"
printf '1,9600\r\n' >"$tmp/tool/comm.set"
sim tool "$tmp/tool/ports/COM1"

echo "lightness: $(date -Is), $(uname -n), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"

# (a), (b): alternate the two programs, 7 runs each.
: >"$tmp/start.tool"
: >"$tmp/start.bare"
for _ in $(seq "$runs"); do
  "$bin/bench/mapwait" --rss-at 2000 -- "$bin/bench/bare_window" >>"$tmp/start.bare"
  "$bin/bench/mapwait" --rss-at 2000 -- "$tmp/tool/sensortool" >>"$tmp/start.tool"
done
field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" "$2"; }
map_tool=$(field map_ms "$tmp/start.tool" | median)
map_bare=$(field map_ms "$tmp/start.bare" | median)
rss_tool=$(field rss_anon_kib "$tmp/start.tool" | median)
rss_bare=$(field rss_anon_kib "$tmp/start.bare" | median)
echo "start to map, ms: tool $(field map_ms "$tmp/start.tool" | tr '\n' ' ')"
echo "                  bare $(field map_ms "$tmp/start.bare" | tr '\n' ' ')"

# (c), (d): everything polls at once.
sim mbpoll
stdbuf -oL mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -r 1 -c 4 -l 50 "$(cat "$tmp/mbpoll.dev")" \
  > >("$bin/bench/linestamp" >"$tmp/mbpoll.out") 2>"$tmp/mbpoll.err" &
mbpoll_pid=$!
pids+=("$mbpoll_pid")

cli=$(programs sensortool-cli cli)
cli_pid=
if [[ -x $cli ]]; then
  sim cli
  read -r -a cli_args <<<"${LIGHTNESS_CLI_ARGS:---port DEVICE --baud 9600 poll --interval 50}"
  cli_args=("${cli_args[@]/DEVICE/$(cat "$tmp/cli.dev")}")
  "$cli" "${cli_args[@]}" >/dev/null 2>"$tmp/cli.err" &
  cli_pid=$!
  pids+=("$cli_pid")
fi

QT_QPA_PLATFORM=xcb "$bin/bench/soak" --latency "$cpu_seconds" 9600 50 >"$tmp/soak.out" 2>&1 &
soak_pid=$!
pids+=("$soak_pid")

"$tmp/tool/sensortool" 2>"$tmp/tool.err" &
tool_pid=$!
pids+=("$tool_pid")
wid=$(xdotool search --sync --onlyvisible --pid "$tool_pid" | head -1)
# Types 50 into 定时时长 and clicks 循环 (window coordinates: the layout's
# twips / 15), until the sensor sees polls at about 50 ms; a window that is
# not ready for input yet misses the first try. There is no window manager:
# the soak's window, mapped at the origin, may lie over the tool's, so the
# tool's is raised first.
for try in $(seq 10); do
  xdotool windowraise "$wid"
  xdotool mousemove --window "$wid" 188 465 click --repeat 2 1
  xdotool key --clearmodifiers ctrl+a type 50
  xdotool mousemove --window "$wid" 424 468 click 1
  xdotool mousemove 0 0
  before=$(requests tool)
  sleep 1
  (($(requests tool) - before >= 15)) && break
  ((try < 10)) || {
    echo "lightness: the window does not poll ($(requests tool) requests)" >&2
    exit 1
  }
done

# Measure once everything is warm (the soak warms up for 10 s).
sleep 10
declare -A ns0 ticks0 req0
sample() { # sample NAME PID SIM
  ns0[$1]=$(cpu_ns "$2")
  ticks0[$1]=$(cpu_ticks "$2")
  req0[$1]=$(requests "$3")
}
report_cpu() { # report_cpu NAME PID SIM -> "ms-per-poll polls ticks-ms-per-poll"
  local ns ticks req polls
  ns=$(cpu_ns "$2")
  ticks=$(cpu_ticks "$2")
  req=$(requests "$3")
  polls=$((req - req0[$1]))
  awk -v n=$((ns - ns0[$1])) -v t=$((ticks - ticks0[$1])) -v p="$polls" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { if (p > 0) printf "%.4f %d %.4f\n", n / 1e6 / p, p, t * 1000 / hz / p; else print "0 0 0" }'
}
sample tool "$tool_pid" tool
sample mbpoll "$mbpoll_pid" mbpoll
[[ -n $cli_pid ]] && sample cli "$cli_pid" cli
t_start=$(date +%s%N)
sleep "$cpu_seconds"
read -r cpu_tool polls_tool tick_tool <<<"$(report_cpu tool "$tool_pid" tool)"
read -r cpu_mb polls_mb tick_mb <<<"$(report_cpu mbpoll "$mbpoll_pid" mbpoll)"
cpu_cli=- polls_cli=0 tick_cli=-
[[ -n $cli_pid ]] && read -r cpu_cli polls_cli tick_cli <<<"$(report_cpu cli "$cli_pid" cli)"
t_end=$(date +%s%N)
wait "$soak_pid" || true
kill "$mbpoll_pid" "$tool_pid" ${cli_pid:+"$cli_pid"} 2>/dev/null || true

# mbpoll: the sensor's END stamp of each reply to the line of the last value.
awk 'FNR == NR { if ($1 == "END") end[++n] = $2; next }
     $2 == "[4]:" { while (k < n && end[k + 1] <= $1) k++; if (k > 0 && !seen[k]++) print ($1 - end[k]) / 1000 }' \
  "$tmp/mbpoll.log" "$tmp/mbpoll.out" | tail -n +50 >"$tmp/mbpoll.lat"
lat_mb_med=$(median <"$tmp/mbpoll.lat")
lat_mb_p99=$(p99 <"$tmp/mbpoll.lat")
soak_field() { sed -n "s/^latency $1 *median \([0-9.]*\) ms p99 \([0-9.]*\) ms/\1 \2/p" "$tmp/soak.out"; }
read -r lat_tap_med lat_tap_p99 <<<"$(soak_field tap)"
read -r lat_sim_med lat_sim_p99 <<<"$(soak_field sensor)"
soak_cpu=$(sed -n 's/^CPU per poll *\([0-9.]*\) ms/\1/p' "$tmp/soak.out")

echo "CPU window $(((t_end - t_start) / 1000000)) ms; polls: tool $polls_tool, mbpoll $polls_mb, cli $polls_cli"
echo "CPU per poll from utime+stime, ms: tool $tick_tool, mbpoll $tick_mb, cli $tick_cli"
echo "soak (in-process, xcb): CPU per poll $soak_cpu ms; $(grep '^latency samples' "$tmp/soak.out")"
sed 's/^/  soak: /' "$tmp/soak.out"
echo "soak latency from the sensor's write: median $lat_sim_med ms, p99 $lat_sim_p99 ms"
echo "mbpoll latency samples $(wc -l <"$tmp/mbpoll.lat")"
echo
fmt='%-42s %12s %12s %8s  %s\n'
# shellcheck disable=SC2059
{
  printf "$fmt" figure tool anchor ratio goal
  printf "$fmt" "(a) start to window mapped, median of $runs" "$map_tool ms" "$map_bare ms" \
    "$(ratio "$map_tool" "$map_bare")" "<= 1.2 x bare window"
  printf "$fmt" "(b) private memory (RssAnon) at 2 s" "$rss_tool KiB" "$rss_bare KiB" \
    "$(ratio "$rss_tool" "$rss_bare")" "<= 2 x bare window"
  printf "$fmt" "(c) CPU per poll, window (xdotool)" "$cpu_tool ms" "$cpu_mb ms" \
    "$(ratio "$cpu_tool" "$cpu_mb")" "<= 3 x mbpoll"
  if [[ -n $cli_pid ]]; then
    printf "$fmt" "(c) CPU per poll, sensortool-cli poll" "$cpu_cli ms" "$cpu_mb ms" \
      "$(ratio "$cpu_cli" "$cpu_mb")" "<= 1.5 x mbpoll"
  else
    printf "$fmt" "(c) CPU per poll, sensortool-cli poll" "not built" "$cpu_mb ms" "-" \
      "<= 1.5 x mbpoll"
  fi
  printf "$fmt" "(d) last byte -> screen, median" "$lat_tap_med ms" "$lat_mb_med ms" \
    "$(ratio "$lat_tap_med" "$lat_mb_med")" ""
  printf "$fmt" "(d) last byte -> screen, p99" "$lat_tap_p99 ms" "$lat_mb_p99 ms" \
    "$(ratio "$lat_tap_p99" "$lat_mb_p99")" "p99 <= 1.5 ms"
}
