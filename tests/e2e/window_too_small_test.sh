# A window made too small while the program runs (60 x 20): only a short notice to enlarge it stands,
# saying how large it must be; keys pressed meanwhile reach nothing (Ins, a name and ENTER change no
# channel); signals act as always. Back at a size that fits, the screen is drawn again as it was.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

start_too_small() {
  { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; } > original.nme
  cp original.nme CHANNELS.NME
  e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "SYSOPS"
  e2e_wait_for_text "[INS] = edit entry"
  mapfile -t before < <(e2e_screen)
  e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
  e2e_wait_for_text "make this window larger"
}

keys_reach_nothing() {
  local before after row
  start_too_small
  e2e_screen | grep -qF "at least 79 x 24" || e2e_fail "the notice does not say the size needed"
  e2e_screen | grep -qF "SYSOPS" && e2e_fail "the editor still shows in a window too small for it"
  e2e_keys_taken IC
  e2e_keys_taken N E W S
  e2e_keys_taken Enter
  e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
  e2e_wait_for_text "[INS] = edit entry"
  mapfile -t after < <(e2e_screen)
  for row in $(seq 1 25); do
    e2e_expect_eq "row $row drawn again as it was" "${before[row - 1]}" "${after[row - 1]}"
  done
  e2e_press F10
  e2e_wait_for_text "No entries were changed ... normal exit."
  e2e_expect_eq "exit status" 0 "$(e2e_wait_for_exit)"
  cmp -s original.nme CHANNELS.NME || e2e_fail "the file changed"
}

# A termination while the window is too small: the run ends as always, the terminal given back.
term_while_too_small() {
  local before
  start_too_small
  kill -TERM "$E2E_PID"
  e2e_expect_eq "exit status after SIGTERM while too small" 143 "$(e2e_wait_for_exit)"
  e2e_expect_cooked "after SIGTERM while too small"
  cmp -s original.nme CHANNELS.NME || e2e_fail "the file changed"
}

e2e_section keys_reach_nothing
e2e_section term_while_too_small
e2e_run
