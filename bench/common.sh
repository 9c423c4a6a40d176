# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the bench scripts: a temporary folder, $tmp, removed at exit, and
# the processes whose ids are added to $pids ended then; cpu_ms FILE, the
# task-clock in ms of a `perf stat -x,` output; port_of NAME, the port the
# test's Modbus TCP server started with output $tmp/NAME.server listens on.
tmp=$(mktemp -d)
pids=()
bench_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap bench_cleanup EXIT
cpu_ms() { awk -F, '$3 == "task-clock" { print $1 }' "$1"; }
port_of() {
  local port
  for _ in $(seq 100); do
    port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$tmp/$1.server")
    [[ -n $port ]] && { echo "$port"; return; }
    sleep 0.05
  done
  echo "the Modbus TCP server did not start" >&2
  exit 1
}
