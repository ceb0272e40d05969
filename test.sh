#!/bin/sh
# Installs what is missing, then the gates: the formatting check, the build
# (warnings are errors) and every test, then the AddressSanitizer and
# UndefinedBehaviorSanitizer build and every test under it. Arguments go to ctest.
set -e
cd "$(dirname "$0")"
./tools/install-deps.sh
./tools/check-format.sh
./tools/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@")
./tools/build.sh build-asan -DTALLIVO_SANITIZE=ON -DTALLIVO_BENCH=OFF
(cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@")
