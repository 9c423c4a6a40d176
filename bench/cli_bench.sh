#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# sensortool-cli against mbpoll, each polling a virtual sensor of its own at
# the same interval, both at once:
#   bench/cli_bench.sh [seconds=10] [interval-ms=50] [starts=20] [other-cli]
# Prints the CPU time per poll of each and their ratio, then the time from
# the start of sensortool-cli to its first request handed to the line (from
# the TX line of its traffic log), over several starts. With other-cli (the
# sensortool-cli of another build, say main's) that one polls a third sensor
# at the same time, for a before/after on one loaded machine.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
interval=${2:-50}
starts=${3:-20}
other=${4:-}

for tool in mbpoll perf; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup" >&2; exit 1; }
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j6 --target sensortool-cli sensorsim >/dev/null
cli=build/bin/sensortool-cli
sim=build/sim/sensorsim

source bench/common.sh
work=$tmp

start_sim() { # name
  "$sim" --link "$work/$1" --hup-timeout 0 --values 1234,25.3,45.6,3.2 >"$work/$1.sim" &
  pids+=($!)
  for _ in $(seq 100); do [[ -L $work/$1 ]] && return; sleep 0.05; done
  echo "sensorsim did not start" >&2; exit 1
}
start_sim ours
start_sim theirs
[[ -n $other ]] && start_sim other

polls=$((seconds * 1000 / interval))
# Both at once, each counted by perf stat (task-clock: CPU time of the
# process and its children, here mbpoll's timeout(1) wrapper too).
perf stat -x, -e task-clock -o "$work/ours.cpu" -- \
  "$cli" --port "$work/ours" poll --interval "$interval" --count "$polls" \
  >"$work/ours.out" 2>"$work/ours.err" &
ours=$!
if [[ -n $other ]]; then
  perf stat -x, -e task-clock -o "$work/other.cpu" -- \
    "$other" --port "$work/other" poll --interval "$interval" --count "$polls" \
    >"$work/other.out" 2>"$work/other.err" &
  otherpid=$!
fi
perf stat -x, -e task-clock -o "$work/theirs.cpu" -- \
  timeout -s INT "$seconds" mbpoll -m rtu -b 9600 -P none -t 4 -0 -o 1 -a 1 -r 0 -c 4 \
  -l "$interval" "$work/theirs" >"$work/theirs.out" 2>&1 &
theirs=$!
wait "$ours" || true
wait "$theirs" || true
[[ -n $other ]] && { wait "$otherpid" || true; }

our_polls=$(grep -c '  ok  ' "$work/ours.out" || true)
their_polls=$(grep -c '^\[0\]:' "$work/theirs.out" || true)
awk -v op="$our_polls" -v tp="$their_polls" -v interval="$interval" \
    -v ocpu="$(cpu_ms "$work/ours.cpu")" -v tcpu="$(cpu_ms "$work/theirs.cpu")" '
  BEGIN {
    ours = ocpu / op; theirs = tcpu / tp;
    printf "CPU per poll at %d ms: sensortool-cli %.3f ms (%d polls, %.1f ms), mbpoll %.3f ms (%d polls, %.1f ms)\n",
           interval, ours, op, ocpu, theirs, tp, tcpu;
    printf "ratio sensortool-cli / mbpoll: %.2f (target <= 1.5)\n", ours / theirs;
  }'
echo "sensortool-cli: $(tail -1 "$work/ours.err")"
if [[ -n $other ]]; then
  awk -v op="$(grep -c '  ok  ' "$work/other.out" || true)" -v tp="$their_polls" \
      -v ocpu="$(cpu_ms "$work/other.cpu")" -v tcpu="$(cpu_ms "$work/theirs.cpu")" \
      -v our="$(cpu_ms "$work/ours.cpu")" -v ourp="$our_polls" -v name="$other" '
    BEGIN {
      printf "other build %s: %.3f ms per poll (%d polls, %.1f ms), ratio to mbpoll %.2f, this build / other %.2f\n",
             name, ocpu / op, op, ocpu, (ocpu / op) / (tcpu / tp), (our / ourp) / (ocpu / op);
    }'
fi

# Start to the first request: the time before exec against the TX line's time.
lat=()
for i in $(seq "$starts"); do
  log="$work/start$i.log"
  t0=$(date +%s%N)
  "$cli" --port "$work/ours" --traffic-log "$log" read >/dev/null
  tx=$(awk -F'\t' '$2 == "TX" { print $1; exit }' "$log")
  t1=$(date -d "$tx" +%s%N)
  lat+=($(( (t1 - t0) / 1000 )))
done
printf '%s\n' "${lat[@]}" | sort -n | awk -v n="$starts" '
  { v[NR] = $1 }
  END { printf "start to first request written: median %.1f ms, max %.1f ms over %d starts (target < 50 ms)\n",
               v[int((n + 1) / 2)] / 1000, v[n] / 1000, n }'
