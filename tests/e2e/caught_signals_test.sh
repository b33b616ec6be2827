# Signals beyond the usual three. A continue after any stop (kill -STOP, whoever reset the terminal
# meanwhile) takes the terminal over again: raw, no echo, keypad mode, alternate screen, hidden cursor, the
# screen drawn again, keys working. Every signal that would end the program and can be caught ends the run
# as SIGTERM does: status 128 + n, the edits dropped, the terminal given back. A write beyond the file size
# limit fails like a full disk: the ECode line, the terminal given back, status 0. A fault gives the terminal
# back before the program breaks down.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

cd "$E2E_WORK" || exit 1
record() { printf '%s' "$1"; head -c $((11 - ${#1})) /dev/zero; }
{ record ""; record GENERAL; record SYSOPS; record NEWS; } > original.nme

tty_of_pane() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}'; }
pane_flags() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{alternate_on} #{cursor_flag} #{keypad_flag}'; }
expect_given_back() {
  local mode
  mode="$(stty -a < "$(tty_of_pane)")"
  for flag in icanon echo isig; do
    grep -qw -- "$flag" <<< "$mode" || e2e_fail "$1: the terminal is left without $flag"
  done
  e2e_expect_eq "$1: alternate screen, cursor shown, keypad mode" "0 1 0" "$(pane_flags)"
}
start_editor() {
  cp original.nme CHANNELS.NME
  e2e_start CHANNELS.NME
  e2e_wait_for_text "[INS] = edit entry"
  e2e_wait_for_text "SYSOPS"
  pid="$(e2e_program_pid)"
  [ -n "$pid" ] || e2e_fail "no program in the pane"
}
# The highlight (black on light grey) stands on this row.
highlight_on() { e2e_styled_screen | sed -n "${1}p" | grep -q $'\e\\[30m'; }

# Stopped from outside, the terminal reset to cooked meanwhile (as a shell does), then continued.
start_editor
e2e_expect_eq "the program's terminal modes" "1 0 1" "$(pane_flags)"
kill -STOP "$pid"
e2e_wait_for_state "$pid" T
stty sane < "$(tty_of_pane)"
e2e_tmux send-keys -t "$E2E_SESSION" -R
kill -CONT "$pid"
e2e_wait_for_text "[INS] = edit entry"
e2e_wait_for_text "SYSOPS"
mode="$(stty -a < "$(tty_of_pane)")"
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
e2e_stop

# Signals that would end the program: each ends the run as SIGTERM does.
for signal in QUIT USR1 USR2 ALRM PIPE VTALRM; do
  start_editor
  e2e_press DC
  kill -"$signal" "$pid"
  e2e_expect_eq "exit status after SIG$signal" "$((128 + $(kill -l "$signal")))" "$(e2e_wait_for_exit)"
  expect_given_back "after SIG$signal"
  cmp -s original.nme CHANNELS.NME || e2e_fail "the file changed after SIG$signal"
  e2e_stop
done

# A fault (here sent from outside) still gives the terminal back before the program breaks down.
for signal in SEGV ABRT; do
  start_editor
  kill -"$signal" "$pid"
  status="$(e2e_wait_for_exit)"
  [ "$status" -ne 0 ] || e2e_fail "exit status 0 after SIG$signal"
  expect_given_back "after SIG$signal"
  e2e_stop
done

# A file size limit below the record the update writes: the write fails as on a full disk.
{ record ""; for channel in $(seq 1 6099); do record "C$channel"; done; } > big.nme
cp big.nme CHANNELS.NME
cat > limited.sh <<SCRIPT
ulimit -f 40
exec $(printf %q "$E2E_BIN") "\$@"
SCRIPT
chmod +x limited.sh
real_bin="$E2E_BIN"
E2E_BIN="$E2E_WORK/limited.sh"
e2e_start CHANNELS.NME
E2E_BIN="$real_bin"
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
e2e_pass
