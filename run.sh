#!/bin/sh
# Installs what the program needs when missing, builds the program, the updater and
# the database tool (not the tests: ./test.sh builds those), creates the database
# when it is absent (as an installer would) and starts Tallivo.
set -e
cd "$(dirname "$0")"
./tools/install-deps.sh
./tools/build.sh --target Tallivo --target TallivoUpdate --target TallivoInitDb
DATA_DIR="${TALLIVO_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Tallivo_NORL}"
export TALLIVO_DATA_DIR="$DATA_DIR"
mkdir -p "$TALLIVO_DATA_DIR"
./build/TallivoInitDb
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
    echo "No display found. Start Tallivo under a virtual display instead:"
    echo "    xvfb-run -a ./run.sh"
    exit 2
fi
exec ./build/Tallivo "$@"
