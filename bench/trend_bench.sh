#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# What the trend window and the traffic monitor cost the window, as ratios
# against the window with neither open, run side by side:
#
#   bench/trend_bench.sh [seconds=120] [slices=4] [interval-ms=50]
#
# Three bench/soak runs at once, each the real window polling a sensorsim of
# its own (9600 baud) under one Xvfb of their own: the window alone, the
# window with the trend open, the window with the traffic monitor open. Each
# measures for SECONDS after a 10 s warm-up, cut into SLICES equal parts.
# Prints
# - the CPU per poll of each, and of the trend's against the window alone
#   (goal <= 1.5 x), per slice too, so that a climb shows;
# - the private memory (RssAnon) growth of the monitor's run over its polls
#   (goal <= 128 KiB over 10 000 polls: 500 s at 50 ms), and of the others.
# SOAK (build/bench/soak) picks another soak binary, BUILD (build) the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}

if [[ -z ${TREND_BENCH_IN_XVFB:-} ]]; then
  if [[ -z ${SOAK:-} ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j "${JOBS:-3}" --target soak sensorsim >/dev/null
  fi
  TREND_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

seconds=${1:-120}
slices=${2:-4}
interval=${3:-50}
soak=${SOAK:-$build/bench/soak}
source bench/common.sh

runs=(alone trend monitor)
declare -A extra=([alone]="" [trend]="--trend" [monitor]="--monitor")
for r in "${runs[@]}"; do
  # shellcheck disable=SC2086
  QT_QPA_PLATFORM=xcb "$soak" ${extra[$r]} --slices "$slices" "$seconds" 9600 "$interval" \
    >"$tmp/$r.out" 2>"$tmp/$r.err" &
  pids+=($!)
done
wait "${pids[@]}"

field() { sed -n "s/^$2 *\([-+0-9.]*\).*/\1/p" "$tmp/$1.out" | head -1; }
slice_cpu() { sed -n 's/^slice [0-9]* .*CPU per poll \([0-9.]*\) ms.*/\1/p' "$tmp/$1.out"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

echo "trend bench: $(date -Is), $seconds s at $interval ms, $slices slices, load $(cut -d' ' -f1-3 /proc/loadavg)"
for r in "${runs[@]}"; do
  printf '%-8s polls %6s, lost %4s, CPU per poll %7s ms, slices %s, RssAnon %s KiB\n' "$r" \
    "$(field "$r" "measured polls")" "$(field "$r" "replies lost")" "$(field "$r" "CPU per poll")" \
    "$(slice_cpu "$r" | tr '\n' ' ')" "$(field "$r" "RssAnon growth")"
done
alone=$(field alone "CPU per poll")
trend=$(field trend "CPU per poll")
echo "CPU per poll, trend open / alone: $(ratio "$trend" "$alone") (goal <= 1.5)"
paste <(slice_cpu trend) <(slice_cpu alone) |
  awk '{ printf "  slice %d: %.2f\n", NR, ($2 > 0 ? $1 / $2 : 0) }'
echo "private memory growth, monitor open: $(field monitor "RssAnon growth") KiB over" \
  "$(field monitor "measured polls") polls (goal <= 128 KiB over 10 000)"
sed -n 's/^slice \([0-9]*\) .*RssAnon \([-+0-9]*\) KiB/  slice \1: \2 KiB/p' "$tmp/monitor.out"
