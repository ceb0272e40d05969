#!/bin/sh
# Installs what is missing (with the tests' tools), then the gates: the formatting
# check, the build of everything (warnings are errors) and every test, then the
# AddressSanitizer and UndefinedBehaviorSanitizer build and every test under it.
# Arguments go to ctest. At the end, pass or fail, it lists every test function
# that skipped and why, so that a skip is seen.
set -e
cd "$(dirname "$0")"
SKIPS=$(mktemp)
trap 'report' EXIT

# The test functions that skipped in the last ctest run of a build folder, with
# their reasons: QtTest's "SKIP" lines in ctest's full log.
skipped() {
    awk -v stage="$1" '
        /^[0-9]+\/[0-9]+ Test: / { test = $3 }
        /^SKIP   : / { sub(/^SKIP   : /, ""); print "  " stage "  " test "  " $0 }
    ' "$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
}
report() {
    status=$?
    if [ -s "$SKIPS" ]; then
        echo "Skipped tests and why:"
        cat "$SKIPS"
    else
        echo "Skipped tests: none"
    fi
    rm -f "$SKIPS"
    exit $status
}
# Runs every test of a build folder; the output of passed tests is kept whole in
# the log, for the list of skips.
run_tests() {
    dir=$1
    shift
    status=0
    (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure \
        --test-output-size-passed 1000000 -j "$(nproc)" "$@") || status=$?
    skipped "$dir" >>"$SKIPS"
    return $status
}

./tools/install-deps.sh --tests
./tools/check-format.sh
./tools/build.sh build -DTALLIVO_BENCH=ON
run_tests build "$@"
./tools/build.sh build-asan -DTALLIVO_SANITIZE=ON -DTALLIVO_BENCH=OFF
run_tests build-asan "$@"
