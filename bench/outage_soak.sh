#!/usr/bin/env bash
# sensortool-cli poll of a bus through a line that breaks again and again:
#   bench/outage_soak.sh [seconds=600] [break-every-s=60] [break-for-s=5] [interval-ms=200]
# sensorsim plays 8 stations on a pty; socat carries its line to a pty of
# its own, linked as the adapter the poll opens. Every break-every-s seconds
# socat is killed (the adapter pulled) and started again break-for-s later
# under the same link name. Then the CSV is read back: its rows by verdict,
# the rounds in which a station has no row or more than one (readings lost to
# a bug), the rows neither ok nor not sent, and the outages it shows (runs of
# `not sent` rows) against the breaks made, with the longest time from a
# break's end to the next ok row.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
every=${2:-60}
away=${3:-5}
interval=${4:-200}
stations=8

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target sensortool-cli sensorsim >/dev/null

source bench/common.sh
work=$tmp

build/sim/sensorsim --stations "1-$stations" --hup-timeout 0 >"$work/sim.out" &
pids+=($!)
until [[ -s "$work/sim.out" ]]; do sleep 0.1; done
simdev=$(head -1 "$work/sim.out")
adapter="$work/adapter"

bridge() {
  rm -f "$adapter"
  socat PTY,link="$adapter",raw,echo=0 FILE:"$simdev",raw,echo=0 &
  bridge_pid=$!
  until [[ -e "$adapter" ]]; do sleep 0.05; done
}
bridge

build/bin/sensortool-cli --port "$adapter" --addr "1-$stations" poll \
  --interval "$interval" --csv "$work/run.csv" 2>"$work/err.txt" >/dev/null &
cli=$!
pids+=($cli)

breaks="$work/breaks.txt"
: >"$breaks"
start=$(date +%s)
# Each break leaves the line 10 s at least before the end, to come back in.
while (( $(date +%s) - start + every + away + 10 <= seconds )); do
  sleep "$every"
  kill "$bridge_pid"; wait "$bridge_pid" 2>/dev/null || true
  sleep "$away"
  bridge
  date +%s.%N >>"$breaks" # when the adapter was back
done
rest=$(( seconds - ($(date +%s) - start) ))
(( rest > 0 )) && sleep "$rest"
kill -INT "$cli"; wait "$cli" 2>/dev/null || true
kill "$bridge_pid" 2>/dev/null || true

python3 - "$work/run.csv" "$breaks" "$stations" <<'EOF'
import csv, sys
from datetime import datetime
rows = list(csv.DictReader(open(sys.argv[1], newline="")))
backs = [float(t) for t in open(sys.argv[2]).read().split()]
n = int(sys.argv[3])
by = {}
for r in rows:
    by[r["verdict"]] = by.get(r["verdict"], 0) + 1
# Rounds: the stations in turn, 1..n; a round with a station missing or
# doubled is a reading lost to a bug. The last round may be cut by Ctrl-C.
lost = 0
full = len(rows) - len(rows) % n
for i in range(0, full, n):
    got = [int(r["address"]) for r in rows[i:i + n]]
    lost += sum(1 for a, b in zip(got, range(1, n + 1)) if a != b)
other = sum(c for v, c in by.items() if v not in ("ok", "not sent"))
outages, ends = 0, []
prev = "ok"
for r in rows:
    v = r["verdict"]
    if v == "not sent" and prev != "not sent":
        outages += 1
    if v == "ok" and prev == "not sent":
        ends.append(datetime.fromisoformat(r["time"]).timestamp())
    prev = v
resume = [e - b for b, e in zip(backs, ends)]
print(f"rows {len(rows)}, by verdict {by}")
print(f"readings lost to a bug {lost}, rows neither ok nor not sent {other}")
print(f"breaks {len(backs)}, outages in the CSV {outages}")
if resume:
    print(f"readings again after the adapter's return: longest {max(resume):.3f} s, "
          f"median {sorted(resume)[len(resume) // 2]:.3f} s")
EOF
grep -c "line lost: " "$work/err.txt" | sed 's/^/line lost told: /'
grep -c "line back after " "$work/err.txt" | sed 's/^/line back told: /'
