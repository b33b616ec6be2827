# Output never makes a signal wait: on a terminal that has stopped reading (its other end never read),
# SIGTERM ends the run all the same, the program dying of it, and the terminal gets its modes back.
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

# A terminal that stops reading in the middle of the screens sent to it (its tmux server stopped while
# size-change signals make the run redraw, until the terminal takes no more) shows the whole screen, every
# cell and colour as before, once it reads again.
screen_whole_after_a_stall() {
  local i server tty before written waited=0
  for i in $(seq 0 40); do e2e_record "NAME$i"; done > CHANNELS.NME
  e2e_start_editor CHANNELS.NME
  e2e_press Down
  # The screen as a redraw draws it (blanks may carry any foreground; a redraw always gives the same).
  written="$(awk '/^wchar:/ { print $2 }' "/proc/$E2E_PID/io")"
  kill -WINCH "$E2E_PID"
  until [ "$(awk '/^wchar:/ { print $2 }' "/proc/$E2E_PID/io")" -gt "$written" ] &&
    [ "$(e2e_process_state "$E2E_PID")" == S ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && e2e_fail "no redraw on a size change"
  done
  # As tmux shows it once it has taken all of it.
  e2e_settle
  before="$(e2e_styled_screen)"
  waited=0
  server="$(e2e_tmux display-message -p '#{pid}')"
  tty="$(e2e_pane_tty)"
  kill -STOP "$server"
  # A byte written beside the run finds no room (tmux passes over the NUL once it reads again).
  until python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
try:
    os.write(fd, b"\0")
except BlockingIOError:
    sys.exit(0)
sys.exit(1)' "$tty"; do
    kill -WINCH "$E2E_PID"
    sleep 0.005
    waited=$((waited + 1))
    if [ "$waited" -ge 4000 ]; then
      kill -CONT "$server"
      e2e_fail "the terminal never filled up"
    fi
  done
  kill -CONT "$server"
  waited=0
  until [ "$(e2e_styled_screen)" == "$before" ]; do
    sleep 0.02
    waited=$((waited + 1))
    if [ "$waited" -ge 500 ]; then
      diff <(echo "$before") <(e2e_styled_screen) | cat -v | head -20 >&2
      e2e_fail "the screen is not whole again once the terminal reads"
    fi
  done
  e2e_keys Escape
  e2e_expect_eq "exit status" 0 "$(e2e_wait_for_exit)"
}

e2e_section term_on_stalled_terminal
e2e_section screen_whole_after_a_stall
e2e_run
