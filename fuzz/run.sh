#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time, one after the other.
#   fuzz/run.sh [build-folder] [seconds per target] [target...]
# Targets: fuzz_frames (bytes off the serial line), fuzz_ini (INI files); both unless named.
# Exits non-zero when a fuzzer finds anything (crash, sanitizer report, failed check); the input that
# caused it is left in the build folder as TARGET-crash-*/-leak-*/-timeout-*.
#
# Allocation stacks are recorded two frames deep and freed memory is held back 16 MB deep (not 256):
# recording the usual thirty frames, and touching a quarter gigabyte of fresh memory over and over, took
# most of each input's time. For the full story of a finding, run the target on the input again with the
# defaults:
#   ASAN_OPTIONS=malloc_context_size=30 build-fuzz/fuzz_frames build-fuzz/fuzz_frames-crash-...
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-fuzz}
seconds=${2:-${FUZZ_SECONDS:-60}}
[ $# -ge 2 ] && shift 2 || shift $#
targets=${*:-fuzz_frames fuzz_ini}
mkdir -p "$build"
build=$(cd "$build" && pwd)

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $targets

seed() { mkdir -p "$seeds" && printf '%b' "$2" >"$seeds/$1"; }

# fuzz_frames: byte 0 = mode/flags, byte 1 = read size, then typical traffic.
seeds=$build/seeds/fuzz_frames
seed inf        '\0003\0007<00999PCU001PCU999ZINF00521.5248>\r\n<PCU001PCU999ZINF099012>'
seed pee        '\0001\0077<00999PCU002PCU999ZPEE012123000><00999PCU002PCU999ZPEE9991000>'
seed pon        '\0002\0005<00999PCU001PCU999ZPON00025.7000>'
seed ok         '\0000\0001<OK>OK><IIWEGOK>'
seed station13  '\0023\0003<IISMSTART011.2><IISMEXIT>'
seed station14  '\0064\0010<IISMSTART051.2><IISM NOT ENTERED><IIENTERING SERVICE MODE>'
seed uid        '\0011\0020<00999PCU999ALL999ZUID0123456789ABCDEF09351123G045000>'
seed garbage    '\0007\0000<<>>\r\n\0000<PCU999X>>>'
seed conversion '\0003\0011<PCU0x!PCU999ZINF0052,5123><PCU001PCU999ZINF00633.0x7?>'

# fuzz_ini: the whole input is the file.
seeds=$build/seeds/fuzz_ini
seed setings    '[Communication]\r\nComport=ttyUSB0\r\nVER=1\r\nAUTOREADEEPROM=0\r\n[PATH]\r\nsServerLogfileDir=c:\\\r\n'
seed table      '[EEPROMDATA]\r\n000=0001.0\r\n001=-0020.5\r\n002=abc\r\n999=1E40\r\n1000=0000.0\r\n'
seed quirks     '; comment\nbefore=section\n [ Sec ] \n \t Key \t= " quoted "\n[sec]\nkey=second\n[Other\nk=\0200\0374\n=novalue\nlast'
seed lf         '[A]\nx=1\n\n[B]\r\ny = 2 \r\n[a]\nx=3'

ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:malloc_context_size=2:quarantine_size_mb=16}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS UBSAN_OPTIONS
for t in $targets; do
    echo "== $t: $seconds s"
    mkdir -p "$build/corpus/$t"
    # Frames come in reads of up to 4 KB; an INI file's rules show in a few lines, and its checks cost the
    # square of its length.
    case $t in fuzz_ini) max_len=1024 ;; *) max_len=4096 ;; esac
    "$build/$t" -max_total_time="$seconds" -max_len=$max_len -timeout=10 \
        -artifact_prefix="$build/$t-" -print_final_stats=1 "$build/corpus/$t" "$build/seeds/$t"
done
