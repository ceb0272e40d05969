#!/bin/sh
# Builds with Ninja. With no arguments: the build folder "build". Otherwise
# tools/build.sh FOLDER [CMAKE_OPTIONS...] configures FOLDER with those options
# (every time, so that they hold) and builds it.
set -e
cd "$(dirname "$0")/.."
DIR="${1:-build}"
[ $# -gt 0 ] && shift
if [ ! -f "$DIR/build.ninja" ] || [ $# -gt 0 ]; then
    cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$DIR" -j "$(nproc)"
