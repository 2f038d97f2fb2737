#!/usr/bin/env bash
# Sets everything up, builds, fuzzes the frame decoder and the INI reader for a bounded time each, runs
# every test, then runs the tests of the lower layers again under the address and undefined-behaviour
# sanitizers (scripts/sanitize.sh, a second tree in build-asan; VELOCON_SANITIZE_STAGE=0 skips it).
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
# The printing tests also print through a throw-away CUPS queue that writes PDF files (its backend runs as
# root; without root that one test says it skipped).
if [ "$(id -u)" = 0 ]; then
  cups_env=$(bash scripts/cups-test-server.sh start)
  eval "$cups_env"
  trap 'bash scripts/cups-test-server.sh stop "$VELOCON_TEST_CUPS_DIR"; bash scripts/pg-test-server.sh stop "$VELOCON_TEST_PG_DIR"' EXIT
else
  echo "Not root: no test print queue, the CUPS printing test skips." >&2
fi

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2

if [ "${VELOCON_SANITIZE_STAGE:-1}" != 0 ]; then
  echo "Sanitized tests (build-asan)"
  start=$SECONDS
  bash scripts/sanitize.sh build-asan
  echo "Sanitized tests took $((SECONDS - start)) s"
fi
