#!/usr/bin/env bash
# Builds the tests of the lower layers and of the long-operation groundwork with AddressSanitizer and
# UndefinedBehaviorSanitizer into a second tree and runs them there. Any finding (a memory error, undefined
# behaviour, a leak at exit) fails the test that shows it, and so the run.
# Usage: scripts/sanitize.sh [build-folder]          (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}

# The folders whose every test runs sanitized: the base (waits, stop scopes, prompts), the line (in-process
# and serial), the EEPROM transfer, the log files and replay; and the stations' self-test hand-off and
# board run (every STOP and the station going mid-run, on the in-process line). The
# others (windows, production line, whole program) build on these and run in the normal tree; they would
# more than double this stage's time.
folders=(common link eeprom logging)
tests=(tst_stationhandoff tst_boardstationrun)
for f in "${folders[@]}"; do
  for t in tests/"$f"/tst_*.cpp; do
    [ -e "$t" ] && tests+=("$(basename "$t" .cpp)")
  done
done

# -O1 keeps the sanitized build and its test run quick enough; frame pointers give whole stacks, and line
# tables (-g1) the file and line of every frame of a report.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DVELOCON_SANITIZE=ON -DVELOCON_BENCH=OFF >/dev/null
cmake --build "$build" -j"${VELOCON_SANITIZE_JOBS:-$(nproc)}" --target "${tests[@]}"

supp="$PWD/scripts/lsan.supp"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
regex="^($(IFS='|'; echo "${tests[*]}"))\$"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -R "$regex"
