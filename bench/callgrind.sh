#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Instructions per poll of the window, and where they go:
#
#   bench/callgrind.sh [seconds=30] [interval-ms=150] [soak options ...]
#
# Runs bench/soak (the real window polling sensorsim, xcb platform under an
# Xvfb of its own) under callgrind, at an interval long enough for the slowed
# program to answer every poll (the output shows polls and replies). The soak zeroes the counts when
# its measuring window opens and dumps them when it closes, so start-up and
# warm-up are left out. Prints the instructions per measured poll and the 30
# functions with the most inclusive instructions; the dump stays in
# $OUT (default build/callgrind) for callgrind_annotate.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=${OUT:-$build/callgrind}

if [[ -z ${CALLGRIND_IN_XVFB:-} ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "${JOBS:-6}" --target soak sensorsim >/dev/null
  CALLGRIND_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

seconds=${1:-30}
interval=${2:-150}
shift 2 || shift $#
mkdir -p "$out"
rm -f "$out"/callgrind.out*
QT_QPA_PLATFORM=xcb valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
  "$build/bench/soak" "$@" "$seconds" 9600 "$interval" >"$out/soak.txt" 2>"$out/valgrind.txt"
polls=$(sed -n "s/^measured polls *\([0-9]*\).*/\1/p" "$out/soak.txt")
dump=$(grep -l 'measuring window' "$out"/callgrind.out.* | head -1)
total=$(sed -n 's/^summary: *\([0-9]*\)/\1/p' "$dump")
sed 's/^/soak: /' "$out/soak.txt"
awk -v t="$total" -v p="$polls" \
  'BEGIN { printf "instructions per poll: %d (%d in %d polls)\n", t / p, t, p }'
callgrind_annotate --inclusive=yes --threshold=100 "$dump" 2>/dev/null |
  awk '/^Ir/ { table = 1; next } table && NF { print; if (++n == 32) exit }'
