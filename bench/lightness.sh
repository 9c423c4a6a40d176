#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# How light the tool is, as ratios against anchors run side by side in the
# same run, under one Xvfb of its own:
#
#   bench/lightness.sh [--memory] [polls=2000]
#
# With --memory, only the private memory: at 2 s, and its growth over the
# polls of the tool at 50 ms against the fair window painting red then black
# at 50 ms, the two alone (no start timing printed, no CPU, system calls or
# latency).
#
# The anchors: the fair window (bench/fair_window: the main window's layout
# in plain widgets, a timer setting the values as a poll does) and mbpoll.
#
# - start to window mapped, median of 7: the tool and the fair window without
#   ticks, alternating, both timed by bench/mapwait (fork to the first
#   MapNotify on the root window); private memory (RssAnon) 2 s after the
#   start, same runs;
# - then everything polls at once, each on a sensorsim of its own: the tool
#   at 50 ms and another at 1000 ms (the interval typed into 定时时长 and 循环
#   clicked with xdotool, no hook in the program, no tool window opened), the
#   fair window at 50 ms and at 1000 ms painting red then black and setting
#   the values only (at 1000 ms both with the receive dump, the anchor of
#   the goal, and the values alone), sensortool-cli poll --interval 50,
#   mbpoll -l 50,
#   and bench/soak --latency (the real window in-process on xcb);
# - after a 10 s warm-up, one measuring window lasting until the tool at
#   50 ms has made POLLS polls: the growth of its private memory over them,
#   and the CPU per poll of each (the time on a processor of all the
#   process's threads, /proc/PID/task/*/schedstat, over the window; polls are
#   the requests its sensor received meanwhile, a fair window's ticks its
#   time over its interval);
# - system calls per poll: strace -c -f attached for STRACE_SECONDS (10) to
#   the tool at 50 ms, the fair window painting red then black at 50 ms,
#   sensortool-cli and mbpoll, all at once, after the measuring window;
# - last reply byte to values on screen, median and p99: bench/soak
#   --latency, from the sensor's write of the last byte (sensorsim --stamps)
#   and from the tool's read of it; mbpoll's, from the sensor's write to its
#   line of the last value, beside them.
#
# JOBS (6) is the build's parallelism, BUILD (build) the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD:-build}

if [[ -z ${LIGHTNESS_IN_XVFB:-} ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "${JOBS:-6}" --target sensortool sensortool-cli sensorsim soak \
    fair_window mapwait linestamp >/dev/null
  LIGHTNESS_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

memory_only=0
if [[ ${1:-} == --memory ]]; then
  memory_only=1
  shift
fi
polls_wanted=${1:-2000}
strace_seconds=${STRACE_SECONDS:-10}
runs=7
bin=$root/$build
source "$root/bench/common.sh"
export XDG_RUNTIME_DIR=$tmp/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
fair=$bin/bench/fair_window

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

# CPU nanoseconds of all threads of PID, summed in the shell's 64-bit
# integers: awk's printf "%d" (mawk's) stops at 2^31 - 1 ns, 2.15 s.
cpu_ns() {
  local f ns rest sum=0
  for f in /proc/"$1"/task/*/schedstat; do
    read -r ns rest <"$f" 2>/dev/null || continue
    sum=$((sum + ns))
  done
  echo "$sum"
}
rss_anon() { awk '$1 == "RssAnon:" { print $2 }' /proc/"$1"/status; }
requests() { grep -c '^RX' "$tmp/$1.log" || true; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# p99 by nearest rank.
p99() { sort -g | awk '{ v[NR] = $1 } END { k = int(0.99 * NR); if (k < 0.99 * NR) k++; print v[k] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
per() { awk -v a="$1" -v b="$2" -v d="${3:-4}" 'BEGIN { if (b > 0) printf "%.*f", d, a / b; else print "-" }'; }

# A program folder of the tool's own: tool NAME; its sensor is sim NAME.
tool() {
  mkdir -p "$tmp/$1/ports"
  cp "$bin/bin/sensortool" "$tmp/$1/"
  printf '1,9600\r\n' >"$tmp/$1/comm.set"
  sim "$1" "$tmp/$1/ports/COM1"
}
tool start

echo "lightness: $(date -Is), $(uname -n), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"

# Start and memory at 2 s: alternate the two programs, 7 runs each.
: >"$tmp/start.tool"
: >"$tmp/start.fair"
for _ in $(seq "$runs"); do
  "$bin/bench/mapwait" --rss-at 2000 -- "$fair" --interval 0 >>"$tmp/start.fair"
  "$bin/bench/mapwait" --rss-at 2000 -- "$tmp/start/sensortool" >>"$tmp/start.tool"
done
field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" "$2"; }
map_tool=$(field map_ms "$tmp/start.tool" | median)
map_fair=$(field map_ms "$tmp/start.fair" | median)
rss_tool=$(field rss_anon_kib "$tmp/start.tool" | median)
rss_fair=$(field rss_anon_kib "$tmp/start.fair" | median)
echo "start to map, ms:  tool $(field map_ms "$tmp/start.tool" | tr '\n' ' ')"
echo "                   fair $(field map_ms "$tmp/start.fair" | tr '\n' ' ')"
echo "RssAnon at 2 s, KiB: tool $(field rss_anon_kib "$tmp/start.tool" | tr '\n' ' ')"
echo "                     fair $(field rss_anon_kib "$tmp/start.fair" | tr '\n' ' ')"

declare -A pid interval
fair_window() { # fair_window NAME INTERVAL ARGS...
  local name=$1
  interval[$name]=$2
  shift 2
  "$fair" --interval "${interval[$name]}" "$@" 2>"$tmp/$name.err" &
  pid[$name]=$!
  pids+=("${pid[$name]}")
}
fair_window fair_rb50 50 --red-black

# Everything else polls at once.
if ((!memory_only)); then
sim mbpoll
stdbuf -oL mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -r 1 -c 4 -l 50 "$(cat "$tmp/mbpoll.dev")" \
  > >("$bin/bench/linestamp" >"$tmp/mbpoll.out") 2>"$tmp/mbpoll.err" &
pid[mbpoll]=$!
pids+=("${pid[mbpoll]}")

sim cli
"$bin/bin/sensortool-cli" --port "$(cat "$tmp/cli.dev")" --baud 9600 poll --interval 50 \
  >/dev/null 2>"$tmp/cli.err" &
pid[cli]=$!
pids+=("${pid[cli]}")

fair_window fair_v50 50 --values-only
fair_window fair_v1000 1000 --values-only
fair_window fair_d1000 1000
fair_window fair_rb1000 1000 --red-black

# The soak measures for as long as the window below lasts, at the least.
QT_QPA_PLATFORM=xcb "$bin/bench/soak" --latency $((polls_wanted * 50 / 1000 + 10)) 9600 50 \
  >"$tmp/soak.out" 2>&1 &
soak_pid=$!
pids+=("$soak_pid")
fi

# The tool polling at MS: poll_window NAME MS. Types MS into 定时时长 and
# clicks 循环 (window coordinates: the layout's twips / 15), until its sensor
# sees polls; a window not ready for input yet misses the first try. There
# is no window manager: the other windows, all mapped at the origin, may lie
# over the tool's, so the tool's is raised first.
poll_window() {
  local name=$1 ms=$2 wid before
  tool "$name"
  "$tmp/$name/sensortool" 2>"$tmp/$name.err" &
  pid[$name]=$!
  pids+=("${pid[$name]}")
  wid=$(xdotool search --sync --onlyvisible --pid "${pid[$name]}" | head -1)
  for _ in $(seq 10); do
    xdotool windowraise "$wid"
    xdotool mousemove --window "$wid" 188 465 click --repeat 2 1
    xdotool key --clearmodifiers ctrl+a type "$ms"
    xdotool mousemove --window "$wid" 424 468 click 1
    xdotool mousemove 0 0
    before=$(requests "$name")
    sleep $((ms / 1000 + 1)).5
    (($(requests "$name") - before >= 1)) && return
  done
  echo "lightness: the window $name does not poll ($(requests "$name") requests)" >&2
  exit 1
}
poll_window tool50 50
polled=(tool50)
ticking=(fair_rb50)
if ((!memory_only)); then
  poll_window tool1000 1000
  polled+=(tool1000 cli mbpoll)
  ticking+=(fair_v50 fair_v1000 fair_d1000 fair_rb1000)
fi
sleep 10

declare -A ns0 req0
for n in "${polled[@]}" "${ticking[@]}"; do ns0[$n]=$(cpu_ns "${pid[$n]}"); done
for n in "${polled[@]}"; do req0[$n]=$(requests "$n"); done
rss0=$(rss_anon "${pid[tool50]}")
fair_rss0=$(rss_anon "${pid[fair_rb50]}")
t0=$(now_ms)
while (($(requests tool50) - req0[tool50] < polls_wanted)); do sleep 0.2; done
t1=$(now_ms)
rss1=$(rss_anon "${pid[tool50]}")
fair_rss1=$(rss_anon "${pid[fair_rb50]}")
declare -A cpu polls
for n in "${polled[@]}"; do polls[$n]=$(($(requests "$n") - req0[$n])); done
for n in "${ticking[@]}"; do polls[$n]=$(((t1 - t0) / interval[$n])); done
for n in "${polled[@]}" "${ticking[@]}"; do
  cpu[$n]=$(per $(($(cpu_ns "${pid[$n]}") - ns0[$n])) $((polls[$n] * 1000000)))
done

if ((memory_only)); then
  echo "measuring window $((t1 - t0)) ms; polls: tool50 ${polls[tool50]}"
  echo "RssAnon while polling, KiB: tool50 $rss0 -> $rss1, fair_rb50 $fair_rss0 -> $fair_rss1"
  echo "private memory (RssAnon) at 2 s: $rss_tool / $rss_fair KiB, $(ratio "$rss_tool" "$rss_fair") (<= 1.05 x)"
  printf "private memory growth, %s polls at 50 ms: %+d KiB (fair window %+d KiB; <= 128 KiB)\n" \
    "$polls_wanted" $((rss1 - rss0)) $((fair_rss1 - fair_rss0))
  exit 0
fi

# System calls: strace -c -f on four at once.
traced=(tool50 fair_rb50 cli mbpoll)
declare -A sys
for n in tool50 cli mbpoll; do req0[$n]=$(requests "$n"); done
for n in "${traced[@]}"; do
  timeout -s INT "$strace_seconds" strace -c -f -p "${pid[$n]}" -o "$tmp/$n.strace" 2>/dev/null &
done
s0=$(now_ms)
sleep "$strace_seconds"
sleep 1
s1=$(now_ms)
for n in tool50 cli mbpoll; do
  sys[$n]=$(per "$(awk '$NF == "total" { print $4 }' "$tmp/$n.strace")" \
    $(($(requests "$n") - req0[$n])) 1)
done
sys[fair_rb50]=$(per "$(awk '$NF == "total" { print $4 }' "$tmp/fair_rb50.strace")" \
  $((strace_seconds * 1000 / interval[fair_rb50])) 1)

wait "$soak_pid" || true

# mbpoll: the sensor's END stamp of each reply to the line of the last value.
awk 'FNR == NR { if ($1 == "END") end[++n] = $2; next }
     $2 == "[4]:" { while (k < n && end[k + 1] <= $1) k++; if (k > 0 && !seen[k]++) print ($1 - end[k]) / 1000 }' \
  "$tmp/mbpoll.log" "$tmp/mbpoll.out" | tail -n +50 >"$tmp/mbpoll.lat"
lat_mb_med=$(median <"$tmp/mbpoll.lat")
lat_mb_p99=$(p99 <"$tmp/mbpoll.lat")
soak_field() { sed -n "s/^latency $1 *median \([0-9.]*\) ms p99 \([0-9.]*\) ms/\1 \2/p" "$tmp/soak.out"; }
read -r lat_med lat_p99 <<<"$(soak_field sensor)"
read -r tap_med tap_p99 <<<"$(soak_field tap)"

echo "measuring window $((t1 - t0)) ms; polls: $(for n in "${polled[@]}" "${ticking[@]}"; do printf '%s %s, ' "$n" "${polls[$n]}"; done)"
echo "CPU per poll, ms: $(for n in "${polled[@]}" "${ticking[@]}"; do printf '%s %s, ' "$n" "${cpu[$n]}"; done)"
echo "RssAnon while polling, KiB: tool50 $rss0 -> $rss1, fair_rb50 $fair_rss0 -> $fair_rss1"
echo "strace window $((s1 - s0)) ms; system calls per poll: $(for n in "${traced[@]}"; do printf '%s %s, ' "$n" "${sys[$n]}"; done)"
sed 's/^/  soak: /' "$tmp/soak.out"
echo "mbpoll latency samples $(wc -l <"$tmp/mbpoll.lat"), median $lat_mb_med ms, p99 $lat_mb_p99 ms"
echo
fmt='%-44s %12s %14s %7s  %s\n'
# row FIGURE TOOL ANCHOR UNIT GOAL: one line of the table, with the ratio.
row() {
  # shellcheck disable=SC2059
  printf "$fmt" "$1" "$2${4:+ $4}" "$3${4:+ $4}" "$(ratio "$2" "$3")" "$5"
}
# shellcheck disable=SC2059
printf "$fmt" figure tool anchor ratio goal
row "start to window mapped, median of $runs" "$map_tool" "$map_fair" ms "<= 1.1 x fair window"
row "private memory (RssAnon) at 2 s" "$rss_tool" "$rss_fair" KiB "<= 1.05 x fair window"
# shellcheck disable=SC2059
printf "$fmt" "private memory growth, $polls_wanted polls at 50 ms" "$((rss1 - rss0)) KiB" \
  "$((fair_rss1 - fair_rss0)) KiB" "-" "<= 128 KiB"
row "CPU per poll at 1000 ms" "${cpu[tool1000]}" "${cpu[fair_d1000]}" ms \
  "<= 1.35 x fair window, values and dump"
row "CPU per poll at 1000 ms" "${cpu[tool1000]}" "${cpu[fair_v1000]}" ms \
  "(fair window, values alone)"
row "CPU per poll at 1000 ms" "${cpu[tool1000]}" "${cpu[fair_rb1000]}" ms \
  "(fair window, red then black)"
row "CPU per poll at 50 ms" "${cpu[tool50]}" "${cpu[fair_rb50]}" ms \
  "<= 1 x fair window, red then black"
row "CPU per poll at 50 ms" "${cpu[tool50]}" "${cpu[fair_v50]}" ms "(fair window, values only)"
row "system calls per poll, window at 50 ms" "${sys[tool50]}" "${sys[fair_rb50]}" "" \
  "<= 2 x fair window's per tick"
row "system calls per poll, command line" "${sys[cli]}" "${sys[mbpoll]}" "" "<= 1.5 x mbpoll"
row "command line CPU per poll at 50 ms" "${cpu[cli]}" "${cpu[mbpoll]}" ms "<= 1.3 x mbpoll"
row "last byte written -> screen, median" "$lat_med" "$lat_mb_med" ms \
  "(mbpoll: to its line on stdout)"
row "last byte written -> screen, p99" "$lat_p99" "$lat_mb_p99" ms "<= 1.5 ms"
# shellcheck disable=SC2059
printf "$fmt" "last byte read -> screen, median" "$tap_med ms" "" "" ""
# shellcheck disable=SC2059
printf "$fmt" "last byte read -> screen, p99" "$tap_p99 ms" "" "" "<= 1.5 ms"
