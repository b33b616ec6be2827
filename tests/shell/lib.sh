# Helpers for runs of both programs in a sysop's shell. A script is run as
#   bash script.sh NME TOLVEX SOURCE-DIR BUILD-DIR
# and starts with
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#   shell_init "$@"
# It works in $WORK (a fresh temporary directory, its working directory, removed at the end), counts
# failures with `check` and ends with `shell_finish`.
set -u

shell_init() {
  if [ $# -lt 3 ] || [ ! -x "$1" ] || [ ! -x "$2" ] || [ ! -d "$3" ]; then
    echo "usage: bash $0 NME TOLVEX SOURCE-DIR [BUILD-DIR]" >&2
    exit 2
  fi
  NME="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  TOLVEX="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
  SRC="$(cd "$3" && pwd)"
  BUILD="${4:+$(cd "$4" && pwd)}"
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
  cd "$WORK" || exit 1
  FAILURES=0
}

check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf 'FAIL: %s\n  expected: [%s]\n  actual:   [%s]\n' "$1" "$2" "$3"
    FAILURES=$((FAILURES + 1))
  fi
}

check_has() {  # check_has WHAT NEEDLE HAYSTACK
  case "$3" in
    *"$2"*) ;;
    *)
      printf 'FAIL: %s\n  expected to hold: [%s]\n  actual: [%s]\n' "$1" "$2" "$3"
      FAILURES=$((FAILURES + 1))
      ;;
  esac
}

check_lacks() {  # check_lacks WHAT NEEDLE HAYSTACK
  case "$3" in
    *"$2"*)
      printf 'FAIL: %s\n  expected not to hold: [%s]\n  actual: [%s]\n' "$1" "$2" "$3"
      FAILURES=$((FAILURES + 1))
      ;;
  esac
}

# The 11-byte record of a name: the name, then zero bytes.
record() {
  local LC_ALL=C  # bytes, not characters
  printf '%s' "$1"
  head -c $((11 - ${#1})) /dev/zero
}

shell_finish() {
  if [ "$FAILURES" -gt 0 ]; then
    echo "FAIL: $FAILURES check(s)"
    exit 1
  fi
  echo "PASS"
}
