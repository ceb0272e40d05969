#!/bin/sh
# Fails when a C++ file outside data/ (and the tests and benchmarks, which set up
# their own rows) holds the text of an SQL statement: every statement of the
# program lives in data/, and db/ holds the schema. Prints the lines found.
set -e
cd "$(dirname "$0")/.."
# A string literal that opens a statement: SELECT with a column list, a star, a
# function or "col FROM"; INSERT INTO; UPDATE t SET; DELETE FROM; EXECUTE
# PROCEDURE; and the schema statements.
STATEMENT='"\s*(select\s+(\*|distinct\b|first\b|\w+\s*\(|[\w.]+\s*,|[\w.]+\s+from\b)|insert\s+into\b|update\s+\w+\s+set\b|delete\s+from\b|execute\s+(procedure|block)\b|(create|alter|drop)\s+(table|index|procedure|trigger|generator|sequence|view)\b)'
FOUND=$(find . \( -path './.git' -o -path './.cache' -o -path './build*' -o -path './data' \
    -o -path './db' -o -path './tests' -o -path './bench' \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' \) -print | sort | xargs grep -nHiP "$STATEMENT" || true)
if [ -n "$FOUND" ]; then
    printf "%s\n" "$FOUND"
    echo "check-sql: the lines above hold SQL outside data/; move the statement into data/" >&2
    exit 1
fi
echo "check-sql: no SQL outside data/"
