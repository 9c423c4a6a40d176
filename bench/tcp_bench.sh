#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# sensortool-cli against mbpoll over Modbus TCP, each polling the test's
# libmodbus server (tests/support/modbustcpserver.cpp, one instance each: it
# serves one connection at a time) at the same interval, both at once:
#   bench/tcp_bench.sh [seconds=10] [interval-ms=50]
# Prints the CPU time per poll of each and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
interval=${2:-50}

for tool in mbpoll perf; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup" >&2; exit 1; }
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j4 --target sensortool-cli modbustcpserver >/dev/null
cli=build/bin/sensortool-cli
server=build/tests/modbustcpserver

source bench/common.sh
work=$tmp

# Each server says on its first line which port it listens on.
"$server" >"$work/ours.server" &
pids+=($!)
"$server" >"$work/theirs.server" &
pids+=($!)
ours_port=$(port_of ours)
theirs_port=$(port_of theirs)

perf stat -x, -e task-clock -o "$work/ours.cpu" -- \
  timeout -s INT "$seconds" "$cli" --port "tcp://127.0.0.1:$ours_port" poll --interval "$interval" \
  >"$work/ours.out" 2>"$work/ours.err" &
ours=$!
perf stat -x, -e task-clock -o "$work/theirs.cpu" -- \
  timeout -s INT "$seconds" mbpoll -m tcp -p "$theirs_port" -t 4 -0 -o 1 -a 1 -r 0 -c 4 \
  -l "$interval" 127.0.0.1 >"$work/theirs.out" 2>&1 &
theirs=$!
wait "$ours" || true
wait "$theirs" || true

our_polls=$(grep -c '  ok  ' "$work/ours.out" || true)
their_polls=$(grep -c '^\[0\]:' "$work/theirs.out" || true)
awk -v op="$our_polls" -v tp="$their_polls" -v interval="$interval" \
    -v ocpu="$(cpu_ms "$work/ours.cpu")" -v tcpu="$(cpu_ms "$work/theirs.cpu")" '
  BEGIN {
    if (op == 0 || tp == 0) { print "no polls: see the outputs"; exit 1 }
    ours = ocpu / op; theirs = tcpu / tp;
    printf "CPU per poll over Modbus TCP at %d ms: sensortool-cli %.3f ms (%d polls, %.1f ms), mbpoll %.3f ms (%d polls, %.1f ms)\n",
           interval, ours, op, ocpu, theirs, tp, tcpu;
    printf "ratio sensortool-cli / mbpoll: %.2f\n", ours / theirs;
  }'
echo "sensortool-cli: $(tail -1 "$work/ours.err")"
