# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the bench scripts: a temporary folder, $tmp, removed at exit, and
# the processes whose ids are added to $pids ended then; cpu_ms FILE, the
# task-clock in ms of a `perf stat -x,` output.
tmp=$(mktemp -d)
pids=()
bench_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap bench_cleanup EXIT
cpu_ms() { awk -F, '$3 == "task-clock" { print $1 }' "$1"; }
