#!/bin/sh
# Builds the fuzz targets with clang and runs the frame fuzzer for a bounded time.
#   fuzz/run.sh [build-folder] [seconds]
# Exits non-zero when the fuzzer finds anything (crash, sanitizer report, failed check); the input that
# caused it is left in the build folder as crash-*/leak-*/timeout-*.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-fuzz}
seconds=${2:-${FUZZ_SECONDS:-60}}
mkdir -p "$build"
build=$(cd "$build" && pwd)

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j2 --target fuzz_frames

# Seed corpus: byte 0 = mode/flags, byte 1 = read size, then typical traffic.
seeds=$build/seeds
corpus=$build/corpus
mkdir -p "$seeds" "$corpus"
seed() { printf '%b' "$2" >"$seeds/$1"; }
seed inf        '\0003\0007<00999PCU001PCU999ZINF00521.5248>\r\n<PCU001PCU999ZINF099012>'
seed pee        '\0001\0077<00999PCU002PCU999ZPEE012123000><00999PCU002PCU999ZPEE9991000>'
seed pon        '\0002\0005<00999PCU001PCU999ZPON00025.7000>'
seed ok         '\0000\0001<OK>OK><IIWEGOK>'
seed station13  '\0023\0003<IISMSTART011.2><IISMEXIT>'
seed station14  '\0064\0010<IISMSTART051.2><IISM NOT ENTERED><IIENTERING SERVICE MODE>'
seed uid        '\0011\0020<00999PCU999ALL999ZUID0123456789ABCDEF09351123G045000>'
seed garbage    '\0007\0000<<>>\r\n\0000<PCU999X>>>'
seed conversion '\0003\0011<PCU0x!PCU999ZINF0052,5123><PCU001PCU999ZINF00633.0x7?>'

ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
"$build/fuzz_frames" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$build/" -print_final_stats=1 "$corpus" "$seeds"
