# The terminal around a run: Ctrl+C and Ctrl+Z are keystrokes, not signals; a stop gives the terminal
# back until the run continues and repaints; a size change repaints, a shrink below 79 x 24 included;
# termination and hang-up signals end the run with the terminal restored.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

start_editor() {
  { e2e_record GENERAL; e2e_record SYSOPS; e2e_record NEWS; } > CHANNELS.NME
  cp CHANNELS.NME original.nme
  e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "SYSOPS"
}

# Ctrl+C and Ctrl+Z reach the editor as keys it ignores; ESC then ends the run normally.
keys_not_signals() {
  start_editor
  e2e_expect_raw "while editing"
  e2e_keys C-c C-z
  e2e_press Escape
  e2e_expect_eq "exit status after Ctrl+C, Ctrl+Z, ESC" "0" "$(e2e_wait_for_exit)"
  e2e_wait_for_text "TOLVEX operation cancelled at your request - exiting."
  e2e_expect_cooked "after a normal end"
}

# A stop from outside: the terminal is the shell's while stopped; on continuing the screen comes back.
# Then size changes.
stop_and_resize() {
  start_editor
  kill -TSTP "$E2E_PID"
  e2e_wait_for_state "$E2E_PID" T
  e2e_expect_cooked "while stopped"
  e2e_screen | grep -qF "ASSIGNED" && e2e_fail "the editor's screen stayed up while stopped"
  kill -CONT "$E2E_PID"
  e2e_wait_for_text "ASSIGNED"
  e2e_wait_for_text "SYSOPS"
  e2e_expect_raw "after continuing"

  # Size changes: a shrink below 79 x 24 shows the notice to enlarge, growing back repaints everything.
  e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
  e2e_wait_for_text "make this window larger"
  [ "$(e2e_screen | wc -l)" -eq 20 ] || e2e_fail "the pane did not shrink"
  e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
  e2e_wait_for_text "[INS] = edit entry"
  e2e_expect_eq "bottom line after growing back" "╚$(e2e_repeat "═" 77)╝" "$(e2e_row 25)"
  e2e_expect_eq "top line after growing back" "╔$(e2e_repeat "═" 77)╗" "$(e2e_row 1)"
  e2e_press F10
  e2e_expect_eq "exit status after stop and resize" "0" "$(e2e_wait_for_exit)"
  e2e_wait_for_text "No entries were changed ... normal exit."
}

# Termination, hang-up and an interrupt from outside (not the Ctrl+C key) while waiting for a key.
signals_while_editing() { e2e_signals_end_run start_editor "while editing" CHANNELS.NME original.nme; }

e2e_section keys_not_signals
e2e_section stop_and_resize
e2e_section signals_while_editing
e2e_run
