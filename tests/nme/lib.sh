# What the scripts that run the real nme binary share: a fresh working directory, removed at the end; the
# check that counts what went wrong; a record of a name; and the end that reports it all.
# Source it after `nme="$1"`.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
# An 11-byte record holding a name.
record() { printf '%s' "$1"; head -c $((11 - ${#1})) /dev/zero; }
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "FAIL: $failures check(s)"
    exit 1
  fi
  echo "PASS"
}
