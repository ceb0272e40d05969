#!/bin/sh
# Installs what is missing (with the tests' tools), then the gates: the formatting
# check, the build of everything (warnings are errors) and every test, then the
# tests labelled "server" again with their books on a private Firebird server
# (tools/fb-test-server.sh), then the AddressSanitizer and
# UndefinedBehaviorSanitizer build and every test under it. Arguments go to ctest.
# At the end, pass or fail, it lists every test function that skipped and why, so
# that a skip is seen.
set -e
cd "$(dirname "$0")"
SKIPS=$(mktemp)
FB_DIR=""
trap 'report' EXIT

# The test functions that skipped in the last ctest run of a build folder, with
# their reasons: QtTest's "SKIP" lines in ctest's full log.
skipped() {
    awk -v stage="${2:-$1}" '
        /^[0-9]+\/[0-9]+ Test: / { test = $3 }
        /^SKIP   : / { sub(/^SKIP   : /, ""); print "  " stage "  " test "  " $0 }
    ' "$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
}
report() {
    status=$?
    if [ -n "$FB_DIR" ]; then
        ./tools/fb-test-server.sh stop "$FB_DIR"
        rm -rf "$FB_DIR"
    fi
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
    stage=$2
    shift 2
    status=0
    (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure \
        --test-output-size-passed 1000000 -j "$(nproc)" "$@") || status=$?
    skipped "$dir" "$stage" >>"$SKIPS"
    return $status
}
# The tests labelled "server" with their books on a Firebird server of their own,
# started on the first free port from 3051 (TALLIVO_TEST_FB_PORT) and stopped at
# the end.
run_server_tests() {
    FB_DIR=$(mktemp -d /tmp/tlv-fb-server.XXXXXX)
    port=${TALLIVO_TEST_FB_PORT:-3051}
    last=$((port + 20))
    while :; do
        started=0
        env_lines=$(./tools/fb-test-server.sh start "$port" "$FB_DIR") || started=$?
        [ "$started" -eq 3 ] && [ "$port" -lt "$last" ] || break
        port=$((port + 1))
    done
    [ "$started" -eq 0 ] || return 1
    eval "$env_lines"
    echo "Firebird server for the tests: $TALLIVO_TEST_FB_SERVER"
    status=0
    run_tests build "build (server)" -L server "$@" || status=$?
    unset TALLIVO_TEST_FB_SERVER TALLIVO_TEST_FB_USER TALLIVO_TEST_FB_PASSWORD TALLIVO_TEST_FB_DIR
    ./tools/fb-test-server.sh stop "$FB_DIR"
    rm -rf "$FB_DIR"
    FB_DIR=""
    return $status
}

./tools/install-deps.sh --tests
./tools/check-format.sh
./tools/build.sh build -DTALLIVO_BENCH=ON
run_tests build build "$@"
run_server_tests "$@"
./tools/build.sh build-asan -DTALLIVO_SANITIZE=ON -DTALLIVO_BENCH=OFF
run_tests build-asan build-asan "$@"
