# Output never makes a signal wait: on a terminal that has stopped reading (its other end never read),
# SIGTERM ends the run within a second, the program dying of it, and the terminal gets its modes back.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
e2e_init "$@"

term_on_stalled_terminal() {
  { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; } > CHANNELS.NME
  cp CHANNELS.NME original.nme
  command -v python3 >/dev/null || e2e_fail "python3 is needed for this test"
  python3 "$here/stalled_terminal.py" "$E2E_BIN" "$E2E_WORK" || e2e_fail "see above"
  cmp -s original.nme CHANNELS.NME || e2e_fail "the file changed"
}

e2e_section term_on_stalled_terminal
e2e_run
