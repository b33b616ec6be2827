# Bytes that are no text and no key (0xff, sent one at a time) change nothing and never count as the end
# of the input: the run goes on with its edits, in a UTF-8 locale and without one. Only what the terminal
# really reports as its end (the pane gone) ends it.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

stray_bytes_in() {
  local locale="$1" i
  { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; } > original.nme
  cp original.nme CHANNELS.NME
  E2E_ENV="LC_ALL=$locale" e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "SYSOPS"
  e2e_press DC
  # Each byte read on its own before the next is sent.
  for i in 1 2 3; do e2e_keys_taken -H ff; done
  [ -n "$(e2e_process_state "$E2E_PID")" ] || e2e_fail "$locale: the run ended on three stray bytes"
  e2e_expect_eq "$locale: channel 1 cleared, nothing else" "SYSOPS" "$(e2e_cells 9 31 6)"
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_keys n
  e2e_expect_eq "$locale: exit status" 0 "$(e2e_wait_for_exit)"
  e2e_wait_for_text "Changes were NOT saved, at your request"
  cmp -s original.nme CHANNELS.NME || e2e_fail "$locale: the file changed"
}

e2e_section utf8 stray_bytes_in C.UTF-8
e2e_section c stray_bytes_in C
e2e_run
