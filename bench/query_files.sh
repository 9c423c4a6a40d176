#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Which of the project's source files one press of 单次 runs through:
#
#   bench/query_files.sh [build=build]
#
# Runs bench/soak --single-query (the real window and sensorsim on a pty,
# xcb platform under an Xvfb of its own) under callgrind: a warm-up press,
# then the counted press, from the click until its exchange has closed and
# its values are painted. Lists every file under src/ that ran code in that
# span (a header counts where its inline code ran) and the classes whose
# member functions ran, then the counts.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$build/query-files

if [[ -z ${QUERY_FILES_IN_XVFB:-} ]]; then
  cmake --build "$build" -j "${JOBS:-6}" --target soak sensorsim >/dev/null
  QUERY_FILES_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

mkdir -p "$out"
rm -f "$out"/callgrind.out*
QT_QPA_PLATFORM=xcb valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
  "$build/bench/soak" --single-query 10 9600 1000 >"$out/soak.txt" 2>"$out/valgrind.txt"
cat "$out/soak.txt"
dump=$(grep -l 'single query' "$out"/callgrind.out.* | head -1)
callgrind_annotate --auto=no --inclusive=no --threshold=100 "$dump" 2>/dev/null |
  python3 -c '
import re, sys
files, classes = set(), set()
for line in sys.stdin:
    m = re.match(r"\s*[0-9,]+ +(?:\([ 0-9.]+%\) +)?(\S+?):(.*?)(?: \[.*)?$", line)
    if not m or m.group(1) == "???":
        continue
    path, function = m.groups()
    at = path.find("src/")
    if at < 0 or "_autogen/" in path:
        continue
    files.add(path[at:])
    owner = re.match(r"((?:\w+::)+?)(\w+)::~?\w+\(", function)
    if owner and owner.group(2)[0].isupper():
        classes.add(owner.group(1) + owner.group(2))
for f in sorted(files):
    print("file ", f)
for c in sorted(classes):
    print("class", c)
print(f"{len(files)} files, {len(classes)} classes")
'
