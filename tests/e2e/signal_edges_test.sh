# Signals and the terminal where a run is most exposed: at the update question and around the update,
# through storms of size changes and shrinks below 80 x 25, a stop at the question, and the terminal
# vanishing. In every case the terminal is left cooked and the file is either as it was or, only when
# the update ran to its end, holds every change.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

channel_files() {
  { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; e2e_record NEWS; e2e_record ECHOS; } > original.nme
  # Channels 1 to 3 cleared.
  { e2e_record ""; e2e_record ""; e2e_record ""; e2e_record ""; e2e_record ECHOS; } > updated.nme
}
expect_file() { cmp -s CHANNELS.NME "$2" || e2e_fail "$1: the file is not $2"; }
# A run with channels 1 to 3 cleared, left in the editor (or, with "ask", at the update question).
start_edited() {
  channel_files
  cp original.nme CHANNELS.NME
  e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "SYSOPS"
  e2e_press DC
  e2e_press Down
  e2e_press DC
  e2e_press Down
  e2e_press DC
  if [ "${1:-}" == ask ]; then
    e2e_press F10
    e2e_wait_for_text "OK to update files? [Y/n]:"
  fi
}
start_at_question() { start_edited ask; }

# Termination at the update question: nothing is written.
signals_at_question() { e2e_signals_end_run start_at_question "at the question" CHANNELS.NME original.nme; }

# Termination racing the answer: the signal comes before, during or after the update, which never
# waits; the file holds every change or none. A signal that came while the update wrote ends the program
# once it is done; "exit 0" means the update ran to its end, and no other exit is possible.
term_after_answer() {
  local delay="$1" ending
  E2E_EXACT=1 start_edited ask
  e2e_keys y
  sleep "$delay"
  kill -TERM "$E2E_PID" 2>/dev/null  # it may have ended already
  ending="$(e2e_wait_for_ending)"
  e2e_expect_cooked "after SIGTERM $delay s after the answer"
  if cmp -s CHANNELS.NME updated.nme; then
    [ "$ending" == "exit 0" ] || [ "$ending" == "signal 15" ] || e2e_fail "$ending after a finished update"
    echo "SIGTERM $delay s after the answer: $ending, every change written"
  else
    expect_file "SIGTERM $delay s after the answer, $ending" original.nme
    e2e_expect_eq "the end when the update did not run" "signal 15" "$ending"
    echo "SIGTERM $delay s after the answer: $ending, nothing written"
  fi
}

# Storms of size changes, shrinks below 80 x 25 among them, while editing and at the question: the run
# goes on, answers keys, and saves.
storm() {
  local i
  for i in $(seq 1 200); do kill -WINCH "$E2E_PID"; done
  for size in "60 20" "80 25" "79 25" "80 24" "40 10" "120 50" "80 25"; do
    e2e_tmux resize-window -t "$E2E_SESSION" -x "${size% *}" -y "${size#* }"
  done
}
storms() {
  channel_files
  cp original.nme CHANNELS.NME
  e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "SYSOPS"
  storm
  e2e_wait_for_text "[INS] = edit entry"
  e2e_expect_eq "bottom line after the storm" "╚$(e2e_repeat "═" 77)╝" "$(e2e_row 25)"
  e2e_press DC
  e2e_press Down
  e2e_press DC
  e2e_press Down
  e2e_press DC
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  storm
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_keys y
  e2e_expect_eq "exit status after the storms" "0" "$(e2e_wait_for_exit)"
  e2e_wait_for_text "Files have been updated."
  e2e_expect_cooked "after the storms"
  expect_file "after the storms" updated.nme
}

# A stop at the question gives the terminal back; after continuing the question stands and is answered.
stop_at_question() {
  start_edited ask
  kill -TSTP "$E2E_PID"
  e2e_wait_for_state "$E2E_PID" T
  e2e_expect_cooked "while stopped at the question"
  kill -CONT "$E2E_PID"
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_keys y
  e2e_expect_eq "exit status after a stop at the question" "0" "$(e2e_wait_for_exit)"
  expect_file "after a stop at the question" updated.nme
  e2e_expect_cooked "after a stop at the question"
}

# The terminal vanishes (the pane is killed) while editing or at the question: the run ends, nothing
# is written.
terminal_vanishes() {
  start_edited "$1"
  e2e_tmux kill-pane -t "$E2E_SESSION"
  e2e_wait_for_end "$E2E_PID" "after its terminal vanished"
  expect_file "after the terminal vanished ($1)" original.nme
}

e2e_section signals_at_question
e2e_section term_0ms_after_answer term_after_answer 0
e2e_section term_1ms_after_answer term_after_answer 0.001
e2e_section term_5ms_after_answer term_after_answer 0.005
e2e_section term_20ms_after_answer term_after_answer 0.02
e2e_section term_100ms_after_answer term_after_answer 0.1
e2e_section storms
e2e_section stop_at_question
e2e_section vanish_while_editing terminal_vanishes edit
e2e_section vanish_at_question terminal_vanishes ask
e2e_run
