# What the scripts that run the real nme binary share: a fresh working directory, removed at the end, and
# the checks of tests/support/checks.sh. Source it after `nme="$1"`.
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
