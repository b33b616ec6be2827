# The terminal around a run: Ctrl+C and Ctrl+Z are keystrokes, not signals; a stop gives the terminal
# back until the run continues and repaints; a size change repaints, a shrink below 79 x 24 included;
# termination and hang-up signals end the run with the terminal restored.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

cd "$E2E_WORK" || exit 1
printf 'GENERAL\0\0\0\0SYSOPS\0\0\0\0\0NEWS\0\0\0\0\0\0\0' > CHANNELS.NME

tty_of_pane() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}'; }
tty_mode() { stty -a < "$(tty_of_pane)"; }
expect_cooked() {
  local mode
  mode="$(tty_mode)"
  for flag in icanon echo isig; do
    grep -qw -- "$flag" <<< "$mode" || e2e_fail "$1: the terminal is left without $flag"
  done
}
expect_raw() { grep -qw -- "-icanon" <<< "$(tty_mode)" || e2e_fail "$1: the terminal is not in raw mode"; }
start_editor() {
  e2e_start CHANNELS.NME
  e2e_wait_for_text "ASSIGNED"
  e2e_wait_for_text "SYSOPS"
  pid="$(e2e_program_pid)"
  [ -n "$pid" ] || e2e_fail "no program in the pane"
}

# Ctrl+C and Ctrl+Z reach the editor as keys it ignores; ESC then ends the run normally.
start_editor
expect_raw "while editing"
e2e_keys C-c C-z
e2e_press Escape
e2e_expect_eq "exit status after Ctrl+C, Ctrl+Z, ESC" "0" "$(e2e_wait_for_exit)"
e2e_wait_for_text "TOLVEX operation cancelled at your request - exiting."
expect_cooked "after a normal end"
e2e_stop

# A stop from outside: the terminal is the shell's while stopped; on continuing the screen comes back.
start_editor
kill -TSTP "$pid"
e2e_wait_for_state "$pid" T
expect_cooked "while stopped"
e2e_screen | grep -qF "ASSIGNED" && e2e_fail "the editor's screen stayed up while stopped"
kill -CONT "$pid"
e2e_wait_for_text "ASSIGNED"
e2e_wait_for_text "SYSOPS"
expect_raw "after continuing"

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
e2e_stop

# Termination while waiting for a key.
start_editor
kill -TERM "$pid"
e2e_expect_eq "exit status after SIGTERM" "143" "$(e2e_wait_for_exit)"
expect_cooked "after SIGTERM"
e2e_expect_eq "the file after SIGTERM" "GENERAL" "$(head -c 7 CHANNELS.NME)"
e2e_stop

start_editor
kill -HUP "$pid"
e2e_expect_eq "exit status after SIGHUP" "129" "$(e2e_wait_for_exit)"
e2e_stop

# An interrupt from outside (not the Ctrl+C key) ends the run like a termination.
start_editor
kill -INT "$pid"
e2e_expect_eq "exit status after SIGINT" "130" "$(e2e_wait_for_exit)"
expect_cooked "after SIGINT"
e2e_pass
