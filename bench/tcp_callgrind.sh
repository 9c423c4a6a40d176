#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Instructions and system calls per poll of sensortool-cli poll over Modbus
# TCP against the test's libmodbus server, as bench/cli_callgrind.sh does on a
# serial line: two runs, for few and for many polls, and the difference over
# the extra polls leaves start-up and shutdown out.
#   bench/tcp_callgrind.sh [few=20] [many=120] [interval-ms=50] [cli=build/bin/sensortool-cli]
set -euo pipefail
cd "$(dirname "$0")/.."
few=${1:-20}
many=${2:-120}
interval=${3:-50}
cli=${4:-build/bin/sensortool-cli}
for tool in valgrind strace; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup" >&2; exit 1; }
done
if [[ $# -lt 4 ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j4 --target sensortool-cli modbustcpserver >/dev/null
fi
server=build/tests/modbustcpserver

source bench/common.sh
work=$tmp

# The server serves one connection at a time: one for each run, all started
# here, outside the command substitutions, so that cleanup ends them.
for run in cg$few cg$many st$few st$many; do
  "$server" >"$work/$run.server" &
  pids+=($!)
done
answered() { # polls output
  local ok
  ok=$(grep -c '  ok  ' "$2" || true)
  [[ $ok == "$1" ]] || { echo "$ok of $1 polls answered" >&2; exit 1; }
}
instructions() { # polls
  local port
  port=$(port_of "cg$1")
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.$1" \
    "$cli" --port "tcp://127.0.0.1:$port" poll --interval "$interval" --count "$1" \
    >"$work/out.$1" 2>"$work/err.$1" || true
  answered "$1" "$work/out.$1"
  awk '/Collected :/ { print $NF }' "$work/err.$1"
}
syscalls() { # polls
  local port
  port=$(port_of "st$1")
  strace -c -f -o "$work/st.$1" \
    "$cli" --port "tcp://127.0.0.1:$port" poll --interval "$interval" --count "$1" \
    >"$work/sout.$1" 2>/dev/null || true
  answered "$1" "$work/sout.$1"
  awk '$NF == "total" { print $4 }' "$work/st.$1"
}
a=$(instructions "$few")
b=$(instructions "$many")
c=$(syscalls "$few")
d=$(syscalls "$many")
awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v f="$few" -v m="$many" 'BEGIN {
  printf "instructions: %d polls %d, %d polls %d; per poll %.0f\n", f, a, m, b, (b - a) / (m - f)
  printf "system calls: %d polls %d, %d polls %d; per poll %.1f\n", f, c, m, d, (d - c) / (m - f) }'
if [[ -n ${KEEP:-} ]]; then
  cp "$work/cg.$many" "$KEEP.cg"
  cp "$work/st.$many" "$KEEP.strace"
fi
