#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Instructions per poll of sensortool-cli poll, repeatable where CPU time is
# not: the CLI polls its own virtual sensor under callgrind twice, for few and
# for many polls, and the difference over the extra polls leaves start-up and
# shutdown out.
#   bench/cli_callgrind.sh [few=20] [many=120] [interval-ms=50] [cli=build/bin/sensortool-cli]
set -euo pipefail
cd "$(dirname "$0")/.."
few=${1:-20}
many=${2:-120}
interval=${3:-50}
cli=${4:-build/bin/sensortool-cli}
command -v valgrind >/dev/null || { echo "valgrind is missing: run scripts/setup" >&2; exit 1; }
if [[ $# -lt 4 ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j4 --target sensortool-cli sensorsim >/dev/null
fi
sim=build/sim/sensorsim

source bench/common.sh
work=$tmp

# Each run has a sensor of its own, started here so that cleanup ends it.
for n in "$few" "$many"; do
  "$sim" --link "$work/dev$n" --hup-timeout 0 --values 1234,25.3,45.6,3.2 >/dev/null 2>&1 &
  pids+=($!)
done
for n in "$few" "$many"; do
  for _ in $(seq 100); do [[ -L $work/dev$n ]] && break; sleep 0.05; done
done
# One run: its instruction count; every poll must have been answered.
run() { # polls
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.$1" \
    "$cli" --port "$work/dev$1" poll --interval "$interval" --count "$1" \
    >"$work/out.$1" 2>"$work/err.$1" || true
  local ok
  ok=$(grep -c '  ok  ' "$work/out.$1" || true)
  [[ $ok == "$1" ]] || { echo "$ok of $1 polls answered under callgrind" >&2; exit 1; }
  awk '/Collected :/ { print $NF }' "$work/err.$1"
}
a=$(run "$few")
b=$(run "$many")
awk -v a="$a" -v b="$b" -v f="$few" -v m="$many" 'BEGIN {
  printf "instructions: %d polls %d, %d polls %d; per poll %.0f\n", f, a, m, b, (b - a) / (m - f) }'
