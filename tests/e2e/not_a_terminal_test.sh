# TOLVEX refuses to start, with a message on stderr, a non-zero exit status and no file touched, when its
# standard input or output is not a terminal, when the terminal is smaller than 79 x 24, when its type is
# unknown or its description damaged, or when TOLVEX_LOCK_WAIT is no number of seconds.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

snapshot() { (cd data && sha256sum CHANNELS.NME && find . -printf '%p %s %M %T@\n' | sort); }
data_files() {
  mkdir data
  { e2e_record NEWS; e2e_record GAMES; } > data/CHANNELS.NME
  chmod 644 data/CHANNELS.NME
  before="$(snapshot)"
}

# Runs the program in data/ from a script in a pane of the given size; the script chooses what standard
# input and output are. Waits for the end and checks that it was refused, with a message that matches the
# pattern (one about the terminal unless given), and nothing was touched.
refused_in_pane() {
  local what="$1" rows="$2" command="$3" said="${4:-^tolvex: .*terminal}"
  cat > .case.sh <<SCRIPT
cd data
$command
echo \$? > ../status
printf %s '$E2E_PROMPT'
exec sleep 600
SCRIPT
  e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x "${E2E_COLUMNS:-80}" -y "$rows" \
    "cd $(printf %q "$E2E_WORK") && TERM=$E2E_TERM bash .case.sh"
  local status
  status="$(e2e_wait_for_exit)"
  [ -n "$status" ] && [ "$status" -ne 0 ] || e2e_fail "$what: exit status [$status]"
  grep -q "$said" err || e2e_fail "$what: no message on stderr"
  [ ! -s out ] || e2e_fail "$what: wrote to standard output: $(cat -v out)"
  e2e_expect_eq "$what: files untouched" "$before" "$(snapshot)"
}

# Neither standard input nor standard output a terminal (as under CI), outside tmux altogether.
no_terminal() {
  data_files
  (cd data && "$E2E_BIN" CHANNELS.NME < /dev/null > ../out 2> ../err)
  local status=$?
  [ "$status" -ne 0 ] || e2e_fail "no terminal: exit status 0"
  grep -q '^tolvex: .*terminal' err || e2e_fail "no terminal: no message on stderr: $(cat err)"
  [ ! -s out ] || e2e_fail "no terminal: wrote to standard output"
  e2e_expect_eq "no terminal: files untouched" "$before" "$(snapshot)"
}

# Standard output a terminal, standard input a pipe.
input_a_pipe() {
  data_files
  refused_in_pane "standard input a pipe" 25 "echo x | $(printf %q "$E2E_BIN") CHANNELS.NME 2> ../err"
}

# Standard input a terminal, standard output a file.
output_a_file() {
  data_files
  refused_in_pane "standard output a file" 25 "$(printf %q "$E2E_BIN") CHANNELS.NME > ../out 2> ../err"
}

# A terminal one row short of the least view (79 x 24), and one column short of it.
too_short() {
  data_files
  refused_in_pane "a terminal of 23 rows" 23 "$(printf %q "$E2E_BIN") CHANNELS.NME 2> ../err"
  grep -q "at least 79 x 24" err || e2e_fail "the size is not named: $(cat err)"
  grep -q "resize -s 25 80" err || e2e_fail "the way to a larger terminal is not named: $(cat err)"
}
too_narrow() {
  data_files
  E2E_COLUMNS=78 refused_in_pane "a terminal of 78 columns" 25 "$(printf %q "$E2E_BIN") CHANNELS.NME 2> ../err"
  grep -q "it is 78 x 25" err || e2e_fail "the size it has is not named: $(cat err)"
}

# A terminal type that the terminal database does not know, none at all, and one without cursor addressing.
unknown_type() {
  data_files
  refused_in_pane "an unknown terminal type" 25 "TERM=no-such-terminal $(printf %q "$E2E_BIN") CHANNELS.NME 2> ../err"
}
no_type() {
  data_files
  refused_in_pane "no terminal type" 25 "env -u TERM $(printf %q "$E2E_BIN") CHANNELS.NME 2> ../err"
  grep -q "TERM is not set" err || e2e_fail "TERM unset is not said: $(cat err)"
}
no_cursor_addressing() {
  data_files
  refused_in_pane "a terminal that cannot place its cursor" 25 "TERM=dumb $(printf %q "$E2E_BIN") CHANNELS.NME 2> ../err"
  grep -q "cannot place its cursor" err || e2e_fail "no cursor addressing is not said: $(cat err)"
}

# A wait for the lock that is no number of seconds: said before the screen opens, rather than guessed at.
unreadable_lock_wait() {
  data_files
  refused_in_pane "TOLVEX_LOCK_WAIT=5s" 25 "TOLVEX_LOCK_WAIT=5s $(printf %q "$E2E_BIN") CHANNELS.NME 2> ../err" \
    '^tolvex: TOLVEX_LOCK_WAIT'
  e2e_expect_eq "the sentence" \
    'tolvex: TOLVEX_LOCK_WAIT is "5s", not a number of seconds from 0 to 86400, such as 10 or 0.5' "$(cat err)"
  e2e_expect_eq "exit status" 2 "$(cat status)"
}

# A damaged compiled description where TERMINFO points: refused in words that name the file, and never
# handed to the terminal library, which frees memory twice on this one (28 bytes: a header, and extended
# counts that run past the end) and ends the run with SIGABRT.
damaged_description() {
  data_files
  mkdir -p terminfo/t
  printf '\x1a\x01\0\0\x01\0\0\0\0\0\x02\0x\0\0\0\0\0\0\0\x06\0\x04\0\x06\0\x0a\0' >terminfo/t/tolvex-damaged
  refused_in_pane "a damaged description" 25 \
    "TERM=tolvex-damaged TERMINFO=$(printf %q "$E2E_WORK/terminfo") $(printf %q "$E2E_BIN") CHANNELS.NME 2> ../err"
  e2e_expect_eq "a damaged description: exit status" 2 "$(cat status)"
  e2e_expect_eq "a damaged description: the words" \
    "tolvex: cannot drive a terminal of type \"tolvex-damaged\": its description $E2E_WORK/terminfo/t/tolvex-damaged is damaged (it does not read as a compiled terminal description)" \
    "$(cat err)"
}

e2e_section no_terminal
e2e_section input_a_pipe
e2e_section output_a_file
e2e_section too_short
e2e_section too_narrow
e2e_section unknown_type
e2e_section no_type
e2e_section no_cursor_addressing
e2e_section unreadable_lock_wait
e2e_section damaged_description
e2e_run
