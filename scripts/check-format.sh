#!/usr/bin/env bash
# Fails on every C++ file that the formatter would change (.clang-format at the root holds the style);
# `clang-format -i FILE` mends one. Prints the files and the first lines that differ.
set -u
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
# The house style is what clang-format 14 makes of .clang-format; other versions lay some lines out otherwise.
formatter="${CLANG_FORMAT:-}"
if [ -z "$formatter" ]; then
  formatter=clang-format
  command -v clang-format-14 >/dev/null && formatter=clang-format-14
fi
if ! command -v "$formatter" >/dev/null; then
  echo "FAIL: $formatter is not installed (scripts/ensure-deps.sh --tests installs it)" >&2
  exit 1
fi
version="$("$formatter" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')"
if [ "$version" != 14 ]; then
  echo "SKIP: the house style is clang-format 14's, and $formatter is version ${version:-unknown}; install clang-format-14 (or set CLANG_FORMAT) to check it"
  exit 77
fi

# One run over every file; each finding names its file.
mapfile -t files < <(find src tests bench fuzz \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)
mapfile -t unformatted < <("$formatter" --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: .*code should be clang-formatted.*/\1/p' | sort -u)
for file in "${unformatted[@]}"; do
  echo "$file: not in the house style; clang-format -i $file mends it"
  "$formatter" "$file" | diff "$file" - | head -6
done

if [ "${#unformatted[@]}" -gt 0 ]; then
  echo "FAIL: ${#unformatted[@]} file(s) not in the formatter's style" >&2
  exit 1
fi
echo "PASS: every C++ file is in the formatter's style"
