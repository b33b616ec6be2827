# A key that reaches the program in pieces, as over a slow link, is that key: ESC read on its own, then
# the rest of Down well within the escape delay (a long one, ESCDELAY=5000, so that only a fault can make
# the wait between the pieces long enough), moves the list down instead of leaving the editor.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

arrow_in_pieces() {
  { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; } > CHANNELS.NME
  E2E_ENV="ESCDELAY=5000" e2e_start_editor CHANNELS.NME
  e2e_keys_taken -H 1b
  e2e_keys_taken -H 5b
  e2e_press -H 42
  [ -n "$(e2e_process_state "$E2E_PID")" ] || e2e_fail "the editor took the first piece for ESC"
  e2e_expect_eq "channel 2 highlighted" "$(e2e_styled_screen | sed -n 9p | grep -c $'\e\\[30m\e\\[47m SYSOPS')" 1
  e2e_keys F10
  e2e_expect_eq "exit status" 0 "$(e2e_wait_for_exit)"
}

e2e_section arrow_in_pieces
e2e_run
