# What the shell-level test scripts share: checks that count what went wrong (in FAILURES), the bytes of a
# channel record, and the end that reports it all. Sourced by tests/nme/lib.sh and tests/shell/lib.sh.
FAILURES=0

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

checks_finish() {
  if [ "$FAILURES" -gt 0 ]; then
    echo "FAIL: $FAILURES check(s)"
    exit 1
  fi
  echo "PASS"
}
