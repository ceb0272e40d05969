#!/bin/sh
# Fails when a C++ source or header of the repository differs from what
# clang-format (with the repository's .clang-format) makes of it. Build folders
# and CMake templates (*.in) are not looked at.
# To reformat instead of checking: tools/check-format.sh --fix
set -e
cd "$(dirname "$0")/.."
if [ "$1" = "--fix" ]; then
    set -- -i
else
    set -- --dry-run --Werror
fi
if ! find . \( -path './.git' -o -path './.cache' -o -path './build*' \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' -o -name '*.h' -o -name '*.hpp' \) \
    -exec clang-format "$@" {} +; then
    echo "check-format: the files above are not formatted; run tools/check-format.sh --fix" >&2
    exit 1
fi
echo "check-format: every C++ file is formatted"
