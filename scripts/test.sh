#!/usr/bin/env bash
# Sets everything up, builds, fuzzes the frame decoder and the INI reader for a bounded time each, then runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build

if [ -f fuzz/run.sh ]; then
  echo "Fuzzing the frame decoder and the INI reader for ${FUZZ_SECONDS:-60} s each (log: build-fuzz/fuzz.log)"
  mkdir -p build-fuzz
  if ! bash fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-60}" >build-fuzz/fuzz.log 2>&1; then
    tail -n 60 build-fuzz/fuzz.log
    echo "The fuzzer found a problem; the input is in build-fuzz/ (TARGET-crash-*, -leak-*, -timeout-*)." >&2
    exit 1
  fi
  grep -E '^(== |Done|stat::number_of_executed_units)' build-fuzz/fuzz.log || true
fi

# The production database tests also run against a throw-away PostgreSQL server, stopped again however the
# tests end.
pg_env=$(bash scripts/pg-test-server.sh start)
eval "$pg_env"
trap 'bash scripts/pg-test-server.sh stop "$VELOCON_TEST_PG_DIR"' EXIT

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2

