#!/usr/bin/env bash
# Builds and runs the bus view's benchmark against sensorsim --stations on a
# pty pair:
#   bench/bus_bench.sh [rounds=20] [soak-minutes=0] [baud=9600]
# 32 stations: each round's time against 1.1 × the sum of (request + reply on
# the line + the sensor's turnaround), as a ratio, and the window's CPU per
# reading beside its CPU per poll of its own timed poll (same run). With
# soak-minutes > 0, 8 stations at the fastest round for that long: the
# replies lost.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
soak_minutes=${2:-0}
baud=${3:-9600}
bash scripts/setup
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target bus_bench sensorsim
status=0
echo "== 32 stations, $rounds rounds"
build/bench/bus_bench round 32 "$rounds" "$baud" 2>/dev/null || status=1
echo "== the window's own poll, same run"
build/bench/bus_bench window 1 200 "$baud" 2>/dev/null || status=1
if (( soak_minutes > 0 )); then
  echo "== soak: 8 stations, $soak_minutes min at the fastest round"
  build/bench/bus_bench soak 8 $(( soak_minutes * 60 )) "$baud" 2>/dev/null || status=1
fi
exit $status
