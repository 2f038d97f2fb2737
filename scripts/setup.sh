#!/usr/bin/env bash
# Installs what building, running and testing need (Debian 12, as root) and builds into ./build.
# Usage: scripts/setup.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

packages=(
  build-essential cmake ninja-build pkg-config           # compiler and build
  ccache                                                 # rebuilds (and the sanitizer build) reuse objects
  qt6-base-dev libgl-dev qt6-serialport-dev              # Qt Widgets/Sql/PrintSupport/Test, serial ports
  qt6-charts-dev libqt6opengl6-dev                       # the statistics window's yield dashboard (Charts needs OpenGL's CMake files)
  libqt6sql6-sqlite                                      # embedded database driver
  libqt6sql6-odbc unixodbc tdsodbc odbc-postgresql       # production database over ODBC (SQL Server, PostgreSQL)
  libqt6sql6-psql                                        # production database on PostgreSQL without ODBC
  postgresql                                             # throw-away server for the production database tests
  qcoro-qt6-dev                                          # coroutines on the Qt event loop
  libbenchmark-dev                                       # benchmarks
  clang libclang-rt-14-dev                               # libFuzzer and sanitizers for the frame fuzzer
  fonts-dejavu-core                                      # readable text without a desktop installed
  fonts-liberation                                       # label fonts: metric twins of Arial and Arial Narrow
  libqrencode-dev                                        # QR code of the serial number on labels
  cups printer-driver-cups-pdf                           # throw-away print queue writing PDF for the printing tests
  poppler-utils                                          # pdftocairo: printed PDF pages as pictures in the tests
  xvfb xauth                                             # a virtual display when there is no real one
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$build" -j"$(nproc)"
