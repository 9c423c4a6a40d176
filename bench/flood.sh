#!/usr/bin/env bash
# A peer that floods an rtu+tcp line at loopback speed, polled by the window
# (build/bench/soak --port) and by sensortool-cli poll, each for SECONDS:
# prints each one's polls, CPU share and resident memory.
#   bench/flood.sh [seconds=20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
# Writes the same 4 KiB of noise to every connection as fast as it is taken.
python3 - "$port" <<'PY' &
import socket, sys, threading, os
srv = socket.socket(); srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", int(sys.argv[1]))); srv.listen(4)
noise = os.urandom(4096)
def flood(c):
    try:
        while True:
            c.sendall(noise)
    except OSError:
        pass
while True:
    c, _ = srv.accept()
    threading.Thread(target=flood, args=(c,), daemon=True).start()
PY
peer=$!
trap 'kill $peer 2>/dev/null' EXIT
sleep 0.5
url="rtu+tcp://127.0.0.1:$port"
echo "== window (soak --port $url, poll every 200 ms)"
QT_QPA_PLATFORM=offscreen build/bench/soak --port "$url" "$seconds" 9600 200 |
    grep -E 'polls sent|replies counted|resident|CPU share|longest event'
echo "== sensortool-cli poll --interval 200"
/usr/bin/time -f 'cli: %P CPU, max resident %M KiB, %e s' \
    timeout -s INT "$seconds" build/bin/sensortool-cli --port "$url" poll --interval 200 \
    >/tmp/flood-cli.out 2>/tmp/flood-cli.err || true
grep -c '' /tmp/flood-cli.out | sed 's/^/cli lines: /'
tail -1 /tmp/flood-cli.err
