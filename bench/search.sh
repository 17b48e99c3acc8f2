#!/usr/bin/env bash
# Builds and runs the end-to-end search benchmark: generates a database of 1,000,000 distinct
# pairs in each of EXP_EXAMESPEDIDOS and LAU_LAUDO in a temporary folder, then, in the real window
# on an Xvfb display of its own, times the whole search of "EXP <-> LAU" from the click on
# "Procurar" to the end message against the bare ISC fetch loop. Extra arguments go to
# bench_search (--pairs N, --rounds R, --db FILE). Build directory: $BUILD_DIR, else build-bench.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
scripts/bootstrap
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORPHAN_BUILD_APP=ON -DORPHAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_search >/dev/null

# Xvfb picks a free display and writes its number once it accepts clients; no TCP listener.
displayfile=$(mktemp)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -f "$displayfile"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$displayfile" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "search.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$displayfile" ] || { echo "search.sh: Xvfb gave no display" >&2; exit 1; }

DISPLAY=":$(head -n1 "$displayfile")" QT_QPA_PLATFORM=xcb "$build/bench/bench_search" "$@"
