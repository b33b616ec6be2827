# The tone of a full entry field: the terminal's bell, and on the Linux console the bell's pitch and
# length (440 Hz, 2 timer ticks) set before it and the console's own given back at the end.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

bells() { LC_ALL=C tr -cd '\a' < out.bin | wc -c; }

bell_as() {
  E2E_TERM="$1"
  { e2e_record ""; e2e_record GENERAL; } > CHANNELS.NME
  e2e_start_captured CHANNELS.NME
  e2e_skip_pause
  e2e_wait_for_text "[INS] = edit entry"
  e2e_press IC
  e2e_wait_for_text "Type new text"
  e2e_keys ABCDEFGHIJ
  e2e_wait_for_text "no spaces): ABCDEFGHIJ"
  e2e_keys K                 # the eleventh: refused with the tone
  local waited=0
  until [ "$(bells)" -ge 1 ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && e2e_fail "$E2E_TERM: no bell for the eleventh character"
  done
  e2e_keys Escape
  e2e_wait_for_text "[INS] = edit entry"
  e2e_keys Escape
  e2e_expect_eq "$E2E_TERM: exit status" 0 "$(e2e_wait_for_exit)"
  e2e_end_capture
  e2e_expect_eq "$E2E_TERM: bells" 1 "$(bells)"
  if [ "$E2E_TERM" == linux ]; then
    LC_ALL=C grep -qaF $'\e[10;440]\e[11;110]\a' out.bin || e2e_fail "linux: the pitch is not set before the bell"
    LC_ALL=C grep -qaF $'\e[10]\e[11]' out.bin || e2e_fail "linux: the console's own bell is not given back"
  else
    LC_ALL=C grep -qaF $'\e[10;' out.bin && e2e_fail "$E2E_TERM: the Linux console's bell setting sent"
  fi
}

e2e_section tmux-256color bell_as tmux-256color
e2e_section linux bell_as linux
e2e_run
