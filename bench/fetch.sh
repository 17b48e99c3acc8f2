#!/usr/bin/env bash
# Builds and runs the fetch benchmark: generates a database of 1,000,000 distinct pairs in each
# of EXP_EXAMESPEDIDOS and LAU_LAUDO in a temporary folder, then times the bare ISC loop (a)
# against filling cdsMAS and cdsDET through the components (b). With --text the keys are
# VARCHAR(24) codes, in one database of character set UTF8 and one of WIN1252. Extra arguments
# go to bench_fetch (--pairs N, --rounds R, --db FILE, --text). Build directory: $BUILD_DIR,
# else build-bench.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
scripts/bootstrap
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORPHAN_BUILD_APP=OFF -DORPHAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_fetch >/dev/null
exec "$build/bench/bench_fetch" "$@"
