#!/usr/bin/env bash
# Sets everything up, builds, runs every test, then fuzzes the frame decoder for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2
if [ -x fuzz/run.sh ]; then
  bash fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-60}"
fi
