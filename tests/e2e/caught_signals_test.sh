# Signals beyond the usual three. A continue after any stop (kill -STOP, whoever reset the terminal
# meanwhile) takes the terminal over again: raw, no echo, keypad mode, alternate screen, hidden cursor, the
# screen drawn again, keys working. Every signal that would end the program and can be caught ends the run
# as SIGTERM does: the edits dropped, the terminal given back, and the program dies of the signal. A write
# beyond the file size limit fails like a full disk: the ECode line, the terminal given back, status 0. A
# fault gives the terminal back before the program breaks down. A signal ignored when the program started
# (trap '' in the shell, nohup) stays ignored.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

pane_flags() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{alternate_on} #{cursor_flag} #{keypad_flag}'; }
expect_given_back() {
  e2e_expect_cooked "$1"
  e2e_expect_eq "$1: alternate screen, cursor shown, keypad mode" "0 1 0" "$(pane_flags)"
}
start_editor() {
  { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; e2e_record NEWS; } > original.nme
  cp original.nme CHANNELS.NME
  e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "[INS] = edit entry"
  e2e_wait_for_text "SYSOPS"
}
# The highlight (black on light grey) stands on this row.
highlight_on() { e2e_styled_screen | sed -n "${1}p" | grep -q $'\e\\[30m'; }

# Stopped from outside, the terminal reset to cooked meanwhile (as a shell does), then continued.
continue_after_stop() {
  start_editor
  e2e_expect_eq "the program's terminal modes" "1 0 1" "$(pane_flags)"
  kill -STOP "$E2E_PID"
  e2e_wait_for_state "$E2E_PID" T
  stty sane < "$(e2e_pane_tty)"
  e2e_tmux send-keys -t "$E2E_SESSION" -R
  kill -CONT "$E2E_PID"
  e2e_wait_for_text "[INS] = edit entry"
  e2e_wait_for_text "SYSOPS"
  local mode
  mode="$(e2e_tty_mode)"
  grep -qw -- "-icanon" <<< "$mode" || e2e_fail "not raw after the continue"
  grep -qw -- "-echo" <<< "$mode" || e2e_fail "echo on after the continue"
  e2e_expect_eq "alternate screen, hidden cursor, keypad mode after the continue" "1 0 1" "$(pane_flags)"
  highlight_on 8 || e2e_fail "no highlight on channel 1 after the continue"
  e2e_press Down
  highlight_on 9 || e2e_fail "Down did not move the highlight after the continue"
  e2e_keys Escape
  e2e_expect_eq "exit status after the continue" 0 "$(e2e_wait_for_exit)"
  e2e_wait_for_text "TOLVEX operation cancelled at your request - exiting."
  expect_given_back "after the continue"
}

# A signal that would end the program ends the run as SIGTERM does, the edit dropped.
ends_as_term() {
  local signal="$1"
  E2E_EXACT=1 start_editor
  e2e_press DC
  kill -"$signal" "$E2E_PID"
  e2e_expect_eq "the end after SIG$signal" "signal $(kill -l "$signal")" "$(e2e_wait_for_ending)"
  expect_given_back "after SIG$signal"
  cmp -s original.nme CHANNELS.NME || e2e_fail "the file changed after SIG$signal"
}

# Signals the shell ignored before starting the program, the two kinds of ending among them: the run goes
# on as if none had come (the screen, the terminal's modes, the keys), and ends normally.
ignored_at_start() {
  local signal
  for signal in HUP INT QUIT TERM USR1 TSTP TRAP SYS; do
    E2E_EXACT=1 E2E_PRELUDE="trap '' $signal" start_editor
    kill -"$signal" "$E2E_PID"
    e2e_press Down
    highlight_on 9 || e2e_fail "Down did not move the highlight after an ignored SIG$signal"
    e2e_expect_eq "alternate screen, hidden cursor, keypad mode after an ignored SIG$signal" "1 0 1" "$(pane_flags)"
    e2e_expect_raw "after an ignored SIG$signal"
    e2e_keys Escape
    e2e_expect_eq "the end after an ignored SIG$signal" "exit 0" "$(e2e_wait_for_ending)"
    e2e_wait_for_text "TOLVEX operation cancelled at your request - exiting."
    expect_given_back "after an ignored SIG$signal"
    e2e_stop
  done
}

# A fault (here sent from outside) still gives the terminal back before the program breaks down.
fault() {
  local signal="$1" status
  start_editor
  kill -"$signal" "$E2E_PID"
  status="$(e2e_wait_for_exit)"
  [ "$status" -ne 0 ] || e2e_fail "exit status 0 after SIG$signal"
  expect_given_back "after SIG$signal"
}

# A file size limit below the record the update writes: the write fails as on a full disk.
size_limit() {
  { e2e_record ""; for channel in $(seq 1 6099); do e2e_record "C$channel"; done; } > big.nme
  cp big.nme CHANNELS.NME
  E2E_PRELUDE="ulimit -f 40" e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "[INS] = edit entry"
  e2e_press End
  e2e_wait_for_text "C6099"
  e2e_press DC
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_keys y
  e2e_expect_eq "exit status after a write beyond the size limit" 0 "$(e2e_wait_for_exit)"
  e2e_screen | grep -qF "ECode error:" || e2e_fail "no ECode line after a write beyond the size limit"
  expect_given_back "after a write beyond the size limit"
  cmp -s big.nme CHANNELS.NME || e2e_fail "the file changed although the write failed"
}

e2e_section continue_after_stop
e2e_section sigquit ends_as_term QUIT
e2e_section sigusr1 ends_as_term USR1
e2e_section sigusr2 ends_as_term USR2
e2e_section sigalrm ends_as_term ALRM
e2e_section sigpipe ends_as_term PIPE
e2e_section sigvtalrm ends_as_term VTALRM
e2e_section sigsegv fault SEGV
e2e_section sigabrt fault ABRT
e2e_section sigtrap fault TRAP
e2e_section sigsys fault SYS
e2e_section ignored_at_start
e2e_section size_limit
e2e_run
