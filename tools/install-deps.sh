#!/bin/sh
# Installs the Debian 12 packages that are missing: those the program needs to be
# built and run (./run.sh), and with --tests also those only the tests and the
# gates use (./test.sh), whose printing tests then get a running CUPS and their
# queue. apt waits up to 10 minutes for another apt or dpkg to finish. An install
# that fails ends the script with an error: nothing is left half done in silence.
set -e
PROGRAM="build-essential cmake ninja-build pkg-config qt6-base-dev libqt6sql6-ibase libgl-dev \
firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev libzip-dev libssl-dev \
fonts-liberation2 xvfb xauth"
TESTS="xdotool poppler-utils unzip libbenchmark-dev clang-format cups printer-driver-cups-pdf \
firebird3.0-server"
PKGS="$PROGRAM"
if [ "$1" = "--tests" ]; then PKGS="$PROGRAM $TESTS"; fi
QUEUE=TallivoPDF

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
APT="$SUDO env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600"

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
missing() {
    M=""
    for p in $PKGS; do
        installed "$p" || M="$M $p"
    done
    echo "$M"
}

MISSING=$(missing)
if [ -n "$MISSING" ]; then
    echo "Installing:$MISSING"
    # shellcheck disable=SC2086
    if ! $APT update || ! $APT install -y --no-install-recommends $MISSING; then
        echo "install-deps: installing$MISSING failed (see apt's message above)" >&2
        exit 1
    fi
    MISSING=$(missing)
    if [ -n "$MISSING" ]; then
        echo "install-deps: still not installed:$MISSING" >&2
        exit 1
    fi
fi
[ "$1" = "--tests" ] || exit 0

# The printing tests print on a CUPS queue with the cups-pdf back end: start the
# scheduler when it does not answer, wait until it does, and add the queue. Where
# this cannot be done the printing tests skip, and ./test.sh lists them and why.
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    $SUDO /usr/sbin/cupsd || echo "install-deps: cupsd could not be started" >&2
    TRIES=0
    until lpstat -r 2>/dev/null | grep -q "is running"; do
        TRIES=$((TRIES + 1))
        if [ "$TRIES" -gt 300 ]; then
            echo "install-deps: the CUPS scheduler does not answer lpstat -r after 30 s;" \
                "the printing tests will skip" >&2
            exit 0
        fi
        sleep 0.1
    done
fi
# The queue as the PDF jobs Qt sends need it: with the cups-pdf PPD (a raw queue,
# one without options, hands them to the back end unconverted and they come out
# blank) and converting them to PostScript with pdftocairo (the other converters
# lose the text of Qt's fonts).
if ! lpoptions -p "$QUEUE" -l 2>/dev/null | grep -q PageSize ||
    ! lpoptions -p "$QUEUE" 2>/dev/null | grep -q "pdftops-renderer=pdftocairo"; then
    if ! $SUDO lpadmin -p "$QUEUE" -E -v cups-pdf:/ -o pdftops-renderer-default=pdftocairo \
        -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd; then
        echo "install-deps: the queue $QUEUE could not be set up; the printing tests will skip" >&2
    fi
fi
