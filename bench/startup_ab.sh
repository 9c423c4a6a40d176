#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Two builds of the window side by side at start, alternated A B A B under
# one Xvfb of their own, each program in a folder of its own with a sensor at
# COM1 (what a module beside it, such as sensortool-trend.so, is copied along):
#
#   bench/startup_ab.sh PROGRAM_A PROGRAM_B [runs=9]
#
# Per program, medians of the runs:
#   - private memory (RssAnon) 2 s after the start, and start to window
#     mapped (bench/mapwait);
#   - the dynamic loader's start-up statistics (LD_DEBUG=statistics): total
#     start-up cycles, relocation cycles, relocations, relative relocations.
# Ratios are B / A. BUILD (build) is the build folder with sensorsim and
# mapwait.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD:-build}

if (($# < 2)); then
  echo "usage: bench/startup_ab.sh PROGRAM_A PROGRAM_B [runs]" >&2
  exit 2
fi
if [[ -z ${STARTUP_AB_IN_XVFB:-} ]]; then
  a=$(realpath "$1")
  b=$(realpath "$2")
  STARTUP_AB_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$a" "$b" "${3:-9}"
fi
runs=$3
bin=$root/$build

source "$root/bench/common.sh"
export XDG_RUNTIME_DIR=$tmp/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The program's folder: the program, what modules lie beside it, comm.set and
# ports/COM1 on a sensorsim of its own.
setup() { # setup NAME PROGRAM
  local dir=$tmp/$1
  mkdir -p "$dir/ports"
  cp "$2" "$dir/sensortool"
  for module in "$(dirname "$2")"/*.so; do
    [[ -e $module ]] && cp "$module" "$dir/"
  done
  printf '1,9600\r\n' >"$dir/comm.set"
  "$bin/sim/sensorsim" --hup-timeout 0 --baud 9600 --link "$dir/ports/COM1" >"$tmp/$1.sim" &
  pids+=($!)
  for _ in $(seq 100); do
    [[ -e $dir/ports/COM1 ]] && break
    sleep 0.05
  done
}
setup A "$1"
setup B "$2"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.3f", b / a; else print "-" }'; }
# The last figure of the loader's statistics lines that match PATTERN.
stat() { sed -n "s/.*$1[^0-9]*\([0-9][0-9]*\).*/\1/p" "$2" | tail -1; }

echo "startup_ab: $(date -Is), $(uname -n), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "A: $1"
echo "B: $2"
for i in $(seq "$runs"); do
  for p in A B; do
    "$bin/bench/mapwait" --rss-at 2000 -- "$tmp/$p/sensortool" >>"$tmp/$p.start"
    mkdir -p "$tmp/$p.ld.$i"
    # env execs the program in its process: the program's figures come last
    # in the log of that process.
    "$bin/bench/mapwait" -- env LD_DEBUG=statistics LD_DEBUG_OUTPUT="$tmp/$p.ld.$i/ld" \
      "$tmp/$p/sensortool" >/dev/null
    log=$(ls "$tmp/$p.ld.$i"/ld.* | head -1)
    {
      echo "total=$(stat 'total startup time in dynamic loader' "$log")"
      echo "reloc=$(stat 'time needed for relocation' "$log")"
      echo "count=$(stat 'number of relocations:' "$log")"
      echo "relative=$(stat 'number of relative relocations' "$log")"
    } | tr '\n' ' ' >>"$tmp/$p.ld"
    echo >>"$tmp/$p.ld"
  done
done

field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" "$2"; }
fmt='%-40s %14s %14s %7s\n'
echo
echo "per run, A then B:"
for p in A B; do
  echo "  $p rss_anon_kib: $(field rss_anon_kib "$tmp/$p.start" | tr '\n' ' ')"
  echo "  $p map_ms:       $(field map_ms "$tmp/$p.start" | tr '\n' ' ')"
  echo "  $p startup cycles: $(field total "$tmp/$p.ld" | tr '\n' ' ')"
done
echo
# shellcheck disable=SC2059
{
  printf "$fmt" "median of $runs" A B "B/A"
  row() { # row LABEL FIELD FILE-SUFFIX
    local va vb
    va=$(field "$2" "$tmp/A.$3" | median)
    vb=$(field "$2" "$tmp/B.$3" | median)
    printf "$fmt" "$1" "$va" "$vb" "$(ratio "$va" "$vb")"
  }
  row "RssAnon at 2 s, KiB" rss_anon_kib start
  row "start to window mapped, ms" map_ms start
  row "loader start-up, cycles" total ld
  row "loader relocation, cycles" reloc ld
  row "relocations" count ld
  row "relative relocations" relative ld
}
