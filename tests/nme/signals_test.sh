#!/usr/bin/env bash
# The real nme binary and the signals that end a program, as its parent sees them (signals.py).
# Usage: signals_test.sh PATH-TO-NME
set -u
command -v python3 >/dev/null || { echo "FAIL: python3 is needed for this test"; exit 1; }
exec python3 "$(dirname "${BASH_SOURCE[0]}")/signals.py" "$1"
