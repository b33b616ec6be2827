#!/usr/bin/env bash
# Fails on a warning or an error of mandoc's lint in either man page (style notes, such as long input
# lines, are not counted).
set -u
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
if ! command -v mandoc >/dev/null; then
  echo "FAIL: mandoc is not installed (scripts/ensure-deps.sh --tests installs it)" >&2
  exit 1
fi
findings="$(mandoc -Tlint -W warning docs/tolvex.1 docs/nme.1 2>&1)"
if [ -n "$findings" ]; then
  echo "$findings"
  echo "FAIL: the man pages do not pass mandoc -Tlint" >&2
  exit 1
fi
echo "PASS: the man pages pass mandoc -Tlint"
