#!/usr/bin/env bash
# Builds and runs the soak benchmark:
#   bench/soak.sh [--headless] [seconds=600] [baud=9600] [interval-ms=50]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target soak sensorsim
exec build/bench/soak "$@"
