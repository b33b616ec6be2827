# What the scripts that run the real nme binary share: a fresh working directory, removed at the end, and
# the checks of tests/support/checks.sh. Source it after `nme="$1"`.
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Waits until process PID sleeps with FILE (in the working directory) open, as nme does while it waits for
# another program's lock. Returns 1 at once when the process has ended instead, and fails after 20 s.
waits_with_open() {  # waits_with_open PID FILE
  local state fd
  for _ in $(seq 1000); do
    state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)"
    case "$state" in
      "" | Z) return 1 ;;
      S) for fd in "/proc/$1/fd/"*; do [ "$(readlink "$fd")" == "$PWD/$2" ] && return 0; done ;;
    esac
    sleep 0.02
  done
  echo "FAIL: process $1 never waited with $2 open"
  FAILURES=$((FAILURES + 1))
  return 1
}
