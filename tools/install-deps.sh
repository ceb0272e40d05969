#!/bin/sh
# Installs the Debian 12 packages the build and the tests need, when missing.
set -e
PKGS="build-essential cmake ninja-build pkg-config qt6-base-dev libqt6sql6-ibase libgl-dev \
firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev libzip-dev libssl-dev \
fonts-liberation2 xvfb xauth xdotool poppler-utils unzip libbenchmark-dev clang-format \
cups printer-driver-cups-pdf"
MISSING=""
for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        MISSING="$MISSING $p"
    fi
done
if [ -n "$MISSING" ]; then
    SUDO=""
    if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
    echo "Installing:$MISSING"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $MISSING
fi
# Printing tests print through a real CUPS queue with the cups-pdf back end.
for p in cups printer-driver-cups-pdf; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        { [ "$(id -u)" = "0" ] && env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$p" || true; }
done
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
# The printer tests print on a CUPS queue with the cups-pdf back end: start the
# scheduler when it is not running and add the queue (they skip where this fails).
if command -v lpstat >/dev/null 2>&1; then
    if ! lpstat -r 2>/dev/null | grep -q "is running"; then
        $SUDO /usr/sbin/cupsd || true
        sleep 1
    fi
    if ! lpstat -p TallivoPDF >/dev/null 2>&1; then
        $SUDO lpadmin -p TallivoPDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd || true
    fi
fi
