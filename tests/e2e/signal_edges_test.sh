# Signals and the terminal where a run is most exposed: at the update question and around the update,
# through storms of size changes and shrinks below 80 x 25, a stop at the question, and the terminal
# vanishing. In every case the terminal is left cooked (icanon, echo) and the file is either as it was or,
# only when the update ran to its end, holds every change.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

cd "$E2E_WORK" || exit 1
record() { printf '%s' "$1"; head -c $((11 - ${#1})) /dev/zero; }
{ record ""; record GENERAL; record SYSOPS; record NEWS; record ECHOS; } > original.nme
# Channels 1 to 3 cleared.
{ record ""; record ""; record ""; record ""; record ECHOS; } > updated.nme

tty_of_pane() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}'; }
expect_cooked() {
  local mode
  mode="$(stty -a < "$(tty_of_pane)")"
  for flag in icanon echo; do
    grep -qw -- "$flag" <<< "$mode" || e2e_fail "$1: the terminal is left without $flag"
  done
}
expect_file() { cmp -s CHANNELS.NME "$2" || e2e_fail "$1: the file is not $2"; }
# Gone, or a zombie nobody reaps: either way it runs no more.
wait_for_end() {
  local pid="$1" waited=0 state
  while state="$(e2e_process_state "$pid")" && [ -n "$state" ] && [ "$state" != Z ]; do
    sleep 0.05
    waited=$((waited + 1))
    [ "$waited" -ge 200 ] && e2e_fail "process $pid still runs (state $state) after its terminal vanished"
  done
  return 0
}

# A run with channels 1 to 3 cleared, left in the editor (or, with "ask", at the update question).
start_edited() {
  cp original.nme CHANNELS.NME
  e2e_start CHANNELS.NME
  e2e_wait_for_text "ASSIGNED"
  e2e_wait_for_text "SYSOPS"
  pid="$(e2e_program_pid)"
  [ -n "$pid" ] || e2e_fail "no program in the pane"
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

# Termination at the update question: nothing is written.
for signal in HUP TERM INT; do
  start_edited ask
  kill -"$signal" "$pid"
  e2e_expect_eq "exit status after SIG$signal at the question" "$((128 + $(kill -l "$signal")))" "$(e2e_wait_for_exit)"
  expect_cooked "after SIG$signal at the question"
  expect_file "after SIG$signal at the question" original.nme
  e2e_stop
done

# Termination racing the answer: the signal comes before, during or after the update, which never
# waits; the file holds every change or none, and status 0 means it holds them all.
for delay in 0 0.001 0.005 0.02 0.1; do
  start_edited ask
  e2e_keys y
  sleep "$delay"
  kill -TERM "$pid" 2>/dev/null  # it may have ended already
  status="$(e2e_wait_for_exit)"
  expect_cooked "after SIGTERM $delay s after the answer"
  if cmp -s CHANNELS.NME updated.nme; then
    [ "$status" == 0 ] || [ "$status" == 143 ] || e2e_fail "status $status after a finished update"
    echo "SIGTERM $delay s after the answer: status $status, every change written"
  else
    expect_file "SIGTERM $delay s after the answer, status $status" original.nme
    e2e_expect_eq "exit status when the update did not run" "143" "$status"
    echo "SIGTERM $delay s after the answer: status $status, nothing written"
  fi
  e2e_stop
done

# Storms of size changes, shrinks below 80 x 25 among them, while editing and at the question: the run
# goes on, answers keys, and saves.
storm() {
  local i
  for i in $(seq 1 200); do kill -WINCH "$pid"; done
  for size in "60 20" "80 25" "79 25" "80 24" "40 10" "120 50" "80 25"; do
    e2e_tmux resize-window -t "$E2E_SESSION" -x "${size% *}" -y "${size#* }"
  done
}
cp original.nme CHANNELS.NME
e2e_start CHANNELS.NME
e2e_wait_for_text "SYSOPS"
pid="$(e2e_program_pid)"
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
expect_cooked "after the storms"
expect_file "after the storms" updated.nme
e2e_stop

# A stop at the question gives the terminal back; after continuing the question stands and is answered.
start_edited ask
kill -TSTP "$pid"
e2e_wait_for_state "$pid" T
expect_cooked "while stopped at the question"
kill -CONT "$pid"
e2e_wait_for_text "OK to update files? [Y/n]:"
e2e_keys y
e2e_expect_eq "exit status after a stop at the question" "0" "$(e2e_wait_for_exit)"
expect_file "after a stop at the question" updated.nme
expect_cooked "after a stop at the question"
e2e_stop

# The terminal vanishes (the pane is killed) while editing and at the question: the run ends, nothing
# is written.
for where in edit ask; do
  start_edited "$where"
  e2e_tmux kill-pane -t "$E2E_SESSION"
  wait_for_end "$pid"
  expect_file "after the terminal vanished ($where)" original.nme
  e2e_stop
done
e2e_pass
