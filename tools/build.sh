#!/bin/sh
# Builds with Ninja: tools/build.sh [--target NAME]... [FOLDER [CMAKE_OPTIONS...]]
# With no folder: the build folder "build". With CMake options the folder is
# configured with them (every time, so that they hold) before the build. Each
# --target NAME builds only that target (and what it needs); without one,
# everything: the programs, every test and the benchmarks.
set -e
cd "$(dirname "$0")/.."
TARGETS=""
while [ "$1" = "--target" ]; do
    TARGETS="$TARGETS --target $2"
    shift 2
done
DIR="${1:-build}"
[ $# -gt 0 ] && shift
if [ ! -f "$DIR/build.ninja" ] || [ $# -gt 0 ]; then
    cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
# shellcheck disable=SC2086
cmake --build "$DIR" -j "$(nproc)" $TARGETS
