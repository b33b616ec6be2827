# The tone of a full entry field: the terminal's bell, and on the Linux console the bell's pitch and
# length (440 Hz, 2 timer ticks) set before it and the console's own given back at the end.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

cd "$E2E_WORK" || exit 1
record() { printf '%s' "$1"; head -c $((11 - ${#1})) /dev/zero; }

# The program starts only once the capture runs, so that no byte escapes it.
cat > start.sh <<EOF2
while [ ! -e go ]; do sleep 0.05; done
exec $(printf %q "$E2E_BIN") "\$@"
EOF2
chmod +x start.sh
real_bin="$E2E_BIN"

bell_as() {
  E2E_TERM="$1"
  rm -f go out.bin
  { record ""; record GENERAL; } > CHANNELS.NME
  E2E_BIN="$E2E_WORK/start.sh"
  e2e_start CHANNELS.NME
  E2E_BIN="$real_bin"
  e2e_tmux pipe-pane -t "$E2E_SESSION" -o "cat > $(printf %q "$E2E_WORK/out.bin")"
  touch go
  e2e_wait_for_text "[INS] = edit entry"
  e2e_press IC
  e2e_wait_for_text "Type new text"
  e2e_keys ABCDEFGHIJ
  e2e_wait_for_text "no spaces): ABCDEFGHIJ"
  e2e_keys K                 # the eleventh: refused with the tone
  sleep 0.3
  e2e_keys Escape
  e2e_wait_for_text "[INS] = edit entry"
  e2e_keys Escape
  e2e_expect_eq "$E2E_TERM: exit status" 0 "$(e2e_wait_for_exit)"
  e2e_tmux pipe-pane -t "$E2E_SESSION"
  e2e_expect_eq "$E2E_TERM: bells" 1 "$(LC_ALL=C tr -cd '\a' < out.bin | wc -c)"
  if [ "$E2E_TERM" == linux ]; then
    LC_ALL=C grep -qaF $'\e[10;440]\e[11;110]\a' out.bin || e2e_fail "linux: the pitch is not set before the bell"
    LC_ALL=C grep -qaF $'\e[10]\e[11]' out.bin || e2e_fail "linux: the console's own bell is not given back"
  else
    LC_ALL=C grep -qaF $'\e[10;' out.bin && e2e_fail "$E2E_TERM: the Linux console's bell setting sent"
  fi
  e2e_stop
}

for term in tmux-256color linux; do bell_as "$term"; done
e2e_pass
