# Helpers for end-to-end runs of the real tolvex binary in a tmux pane of its own.
#
# A test script is run as `bash script <tolvex-binary> <source-dir> [section ...]`. It starts with
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#   e2e_init "$@"
# names its sections, one line each, at the start of a line (CMake makes one test of each such line):
#   e2e_section NAME [COMMAND ARG ...]     (COMMAND is NAME when none is given)
# and ends with `e2e_run`, which runs the sections named on the command line, or all of them. Every
# section gets a private tmux server (-L), a fresh temporary directory as its working directory, and is
# torn down at its end, whatever happened. A script without sections does its work in $E2E_WORK after
# e2e_init and ends with e2e_pass.

set -u

export LC_ALL=C.UTF-8  # tmux and the pane both speak UTF-8, and bash counts characters, not bytes

E2E_LIB="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E_BIN=""
E2E_SRC=""
E2E_WORK=""
E2E_RUNS=0
E2E_SOCKET_BASE="tolvex-e2e-$$"
E2E_SOCKET="$E2E_SOCKET_BASE-0"
E2E_SESSION="run"
E2E_TERM="${E2E_TERM:-tmux-256color}"
E2E_PROMPT='PROMPT>'
E2E_PID=""
E2E_WANTED=()
E2E_SECTION_NAMES=()
E2E_SECTION_COMMANDS=()

e2e_init() {
  if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: bash $0 <tolvex-binary> [source-dir [section ...]]" >&2
    exit 2
  fi
  E2E_BIN="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  E2E_SRC="${2:-}"
  E2E_WANTED=("${@:3}")
  command -v tmux >/dev/null || { echo "FAIL: tmux is needed for the end-to-end tests" >&2; exit 1; }
  E2E_WORK="$(mktemp -d)"
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  e2e_kill_server
  [ -n "$E2E_WORK" ] && rm -rf "$E2E_WORK"
}

e2e_section() {
  local name="$1"
  shift
  E2E_SECTION_NAMES+=("$name")
  E2E_SECTION_COMMANDS+=("${*:-$name}")
}

# Runs the sections asked for (all when none was), each in a subshell of its own, and ends the script:
# status 0 when every one passed. A section fails only through e2e_fail or another exit of its own.
e2e_run() {
  local wanted=("${E2E_WANTED[@]}") name i failed=0 command
  ((${#wanted[@]})) || wanted=("${E2E_SECTION_NAMES[@]}")
  for name in "${wanted[@]}"; do
    command=""
    for i in "${!E2E_SECTION_NAMES[@]}"; do
      [ "${E2E_SECTION_NAMES[i]}" == "$name" ] && command="${E2E_SECTION_COMMANDS[i]}"
    done
    [ -n "$command" ] || { echo "FAIL: $(basename "$0") has no section $name" >&2; exit 2; }
    if (
      E2E_WORK="$(mktemp -d)"
      E2E_SOCKET_BASE="tolvex-e2e-$BASHPID"
      E2E_SOCKET="$E2E_SOCKET_BASE-0"
      trap e2e_cleanup EXIT
      cd "$E2E_WORK" || exit 1
      read -r -a words <<< "$command"
      "${words[@]}"
      exit 0
    ); then
      echo "PASS: $(basename "$0") $name"
    else
      echo "FAIL: $(basename "$0") $name" >&2
      failed=1
    fi
  done
  exit "$failed"
}

# Ends the run's tmux server and removes its socket, which tmux leaves behind.
e2e_kill_server() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
}

e2e_tmux() { tmux -L "$E2E_SOCKET" "$@"; }

# Starts the binary with the given arguments in a pane of E2E_COLUMNS x E2E_ROWS (default 80 x 25), in the
# work directory. When it ends, its exit status goes to $E2E_WORK/status and a prompt is shown below its
# last screen, as a shell would. E2E_TERM and E2E_ENV ("NAME=value ...", exported in the pane) may be
# set as well, and E2E_PRELUDE: shell commands the pane runs just before the program (a ulimit, a wait).
# With E2E_EXACT=1 the program runs as the child of ending.py, which tells a death by signal from an
# exit (e2e_wait_for_ending) and what the program had read by then (e2e_bytes_read_at_end).
e2e_start() {
  local columns="${E2E_COLUMNS:-80}" rows="${E2E_ROWS:-25}"
  rm -f "$E2E_WORK/status" "$E2E_WORK/ending" "$E2E_WORK/ending.io"
  if [ "${E2E_EXACT:-}" == 1 ] && [ -z "${E2E_PYTHON:-}" ]; then
    E2E_PYTHON="$(python3 -c 'import sys; print(sys.executable)')" || e2e_fail "python3 is needed for this test"
  fi
  {
    echo "cd $(printf %q "$E2E_WORK") || exit 1"
    echo "export TERM=$(printf %q "$E2E_TERM") LC_ALL=C.UTF-8 ${E2E_ENV:-}"
    echo "${E2E_PRELUDE:-}"
    if [ "${E2E_EXACT:-}" == 1 ]; then
      printf '%q %q %q ' "$E2E_PYTHON" "$E2E_LIB/ending.py" "$E2E_WORK/ending"
    fi
    printf '%q' "$E2E_BIN"
    local arg
    for arg in "$@"; do printf ' %q' "$arg"; done
    echo
    echo "echo \$? > status"
    echo "printf %s $(printf %q "$E2E_PROMPT")"
    # A hang-up that the prelude had ignored ends the wait again, or the wait outlives the server.
    echo "trap - HUP"
    echo "exec sleep 600"
  } > "$E2E_WORK/.run.sh"
  e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x "$columns" -y "$rows" "bash $E2E_WORK/.run.sh"
}

# Starts a run as e2e_start does with every byte the program writes to the terminal captured in
# $E2E_WORK/out.bin: the program starts only once the capture runs, so that no byte escapes it.
# e2e_end_capture, once the run has ended, waits for the prompt after it to reach the capture (all the
# program wrote is in the file then) and stops the capture.
e2e_start_captured() {
  rm -f "$E2E_WORK/.go" "$E2E_WORK/out.bin"
  E2E_PRELUDE="${E2E_PRELUDE:-}
while [ ! -e .go ]; do sleep 0.01; done" e2e_start "$@"
  e2e_tmux pipe-pane -t "$E2E_SESSION" -o "cat > $(printf %q "$E2E_WORK/out.bin")"
  touch "$E2E_WORK/.go"
}
e2e_end_capture() {
  local waited=0
  until LC_ALL=C grep -qaF "$E2E_PROMPT" "$E2E_WORK/out.bin" 2>/dev/null; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 250 ] && e2e_fail "the end of the run never reached the capture"
  done
  e2e_tmux pipe-pane -t "$E2E_SESSION"
}

# Ends the loading pause at once with a key typed ahead: the pause takes the key, the editor never sees it.
# The loading message stands until the pause is over, so a key sent once it shows falls into the pause.
e2e_skip_pause() {
  e2e_wait_for_text "Reading file"
  e2e_keys Space
  e2e_wait_for_text "ASSIGNED"
}

# Starts a run on the given files and waits for the editor's screen, without the loading pause; the
# program's process id goes to E2E_PID.
e2e_start_editor() {
  e2e_start "$@"
  e2e_skip_pause
  E2E_PID="$(e2e_program_pid)"
  [ -n "$E2E_PID" ] || e2e_fail "no program in the pane"
}

# Stops the run's tmux server, for tests that start more than one run. The next run gets a server of its
# own: a new server on the socket of one that is still going away can fail to start.
e2e_stop() {
  e2e_kill_server
  E2E_RUNS=$((E2E_RUNS + 1))
  E2E_SOCKET="$E2E_SOCKET_BASE-$E2E_RUNS"
}

e2e_keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# The pane with its colours and attributes, to see changes that the text alone does not show.
e2e_styled_screen() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION"; }

# Sends keys and waits until the pane changes (10 s at most). The editor drops keys typed ahead of it,
# so each command key must wait for the screen that answers the one before.
e2e_press() {
  local before waited=0
  # The screen before and the keys in one tmux call, one process fewer per key.
  before="$(e2e_tmux capture-pane -p -e -t "$E2E_SESSION" \; send-keys -t "$E2E_SESSION" "$@")"
  while [ "$(e2e_styled_screen)" == "$before" ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && e2e_fail "no answer on the screen to the keys: $*"
  done
  return 0
}

e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }

# Waits (10 s at most) until tmux has shown every byte written to the pane so far: a title sent after them
# through the pane's terminal shows once tmux has read all that came before it. For a program that waits,
# so that nothing of its own comes after the title.
E2E_TITLES=0
e2e_settle() {
  E2E_TITLES=$((E2E_TITLES + 1))
  printf '\033]2;%s\033\\' "settled-$E2E_TITLES" > "$(e2e_pane_tty)"
  e2e_until "tmux never showed all that the pane was sent" e2e_titled "settled-$E2E_TITLES"
}
e2e_titled() { [ "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_title}')" == "$1" ]; }

# One row of the pane (1-based), as text.
e2e_row() { e2e_screen | sed -n "${1}p"; }

# The process id of the program in the pane: the last of the line of children under the pane's wrapper
# shell (its child, or the child of ending.py); read from /proc, which needs no process tools. Each stat
# line is "pid (name) state ppid ...", the name maybe with blanks.
e2e_program_pid() {
  local shell
  shell="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')"
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v shell="$shell" '{
    rest = $0; sub(/^.*\) /, "", rest); split(rest, field, " ")
    child[field[2]] = $1
  }
  END { pid = shell; while (pid in child) pid = child[pid]; if (pid != shell) print pid }'
}

# The state letter of a process (R, S, T, Z ...).
e2e_process_state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }

# Waits (up to 10 s) until a process is in the given state.
e2e_wait_for_state() { e2e_until "process $1 never reached state $2" e2e_in_state "$1" "$2"; }
e2e_in_state() { [ "$(e2e_process_state "$1")" == "$2" ]; }

# Waits (up to 10 s) until a process has ended: gone, or a zombie nobody reaps. The second argument says
# when, for the failure.
e2e_wait_for_end() {
  local pid="$1" when="$2" waited=0 state
  while state="$(e2e_process_state "$pid")" && [ -n "$state" ] && [ "$state" != Z ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && e2e_fail "process $pid still runs (state $state) $when"
  done
  return 0
}

# The bytes a process has read so far (from its terminal, its signals and its files alike).
e2e_bytes_read() { awk '/^rchar:/ { print $2 }' "/proc/$1/io" 2>/dev/null; }

# Sends keys to the program E2E_PID and waits (10 s at most) until it has read them and waits again, for
# keys that are meant to change nothing on the screen.
e2e_keys_taken() {
  local before waited=0 state
  before="$(e2e_bytes_read "$E2E_PID")"
  e2e_keys "$@"
  until [ "$(e2e_bytes_read "$E2E_PID")" -gt "$before" ] 2>/dev/null && [ "$(e2e_process_state "$E2E_PID")" == S ]; do
    state="$(e2e_process_state "$E2E_PID")"
    [ -n "$state" ] && [ "$state" != Z ] || e2e_fail "the program ended on the keys: $*"
    sleep 0.01
    waited=$((waited + 1))
    [ "$waited" -ge 1000 ] && e2e_fail "the program never read the keys: $*"
  done
  return 0
}

# The pane's terminal device and its modes, as stty shows them.
e2e_pane_tty() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}'; }
e2e_tty_mode() { stty -a < "$(e2e_pane_tty)"; }

# The terminal is the shell's: line editing, echo, and signals from keys.
e2e_expect_cooked() {
  local mode flag
  mode="$(e2e_tty_mode)"
  for flag in icanon echo isig; do
    grep -qw -- "$flag" <<< "$mode" || e2e_fail "$1: the terminal is left without $flag"
  done
}
e2e_expect_raw() { grep -qw -- "-icanon" <<< "$(e2e_tty_mode)" || e2e_fail "$1: the terminal is not in raw mode"; }

# Termination from outside at one point of a run, for SIGTERM, SIGHUP, SIGINT and SIGQUIT in turn: `start`
# brings a fresh run to that point (E2E_PID set), the program dies of the signal (its parent sees it, as a
# shell loop must), the terminal is left cooked, and `file` is byte for byte `original`.
e2e_signals_end_run() {
  local start="$1" where="$2" file="$3" original="$4" signal
  for signal in TERM HUP INT QUIT; do
    E2E_EXACT=1 "$start"
    kill -"$signal" "$E2E_PID"
    e2e_expect_eq "the end after SIG$signal $where" "signal $(kill -l "$signal")" "$(e2e_wait_for_ending)"
    e2e_expect_cooked "after SIG$signal $where"
    cmp -s "$file" "$original" || e2e_fail "after SIG$signal $where: $file is not as it was"
    e2e_stop
  done
}

# Runs a check until it holds, looking every 20 ms, 500 times at the most (10 s, longer on a busy
# machine); fails with the words given when it never does.
e2e_until() {  # e2e_until WORDS COMMAND [ARGUMENT ...]
  local words="$1" tries=0
  shift
  until "$@"; do
    sleep 0.02
    tries=$((tries + 1))
    [ "$tries" -ge 500 ] && e2e_fail "$words"
  done
  return 0
}

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  e2e_screen >&2 2>/dev/null
  echo "----------------" >&2
  exit 1
}

# Waits until the text appears anywhere on the pane (default 10 s).
e2e_wait_for_text() {
  local text="$1" timeout="${2:-10}" waited=0
  while [[ "$(e2e_screen 2>/dev/null)" != *"$text"* ]]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge $((timeout * 50)) ] && e2e_fail "\"$text\" did not appear within ${timeout}s"
  done
  return 0
}

# Waits for the program to end (default 10 s) and prints its exit status.
e2e_wait_for_exit() {
  local timeout="${1:-10}" waited=0
  while [ ! -s "$E2E_WORK/status" ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge $((timeout * 50)) ] && e2e_fail "the program did not end within ${timeout}s"
  done
  # The prompt follows the status; let it reach the pane.
  e2e_wait_for_text "$E2E_PROMPT" 5 >/dev/null
  cat "$E2E_WORK/status"
}

# After a start with E2E_EXACT=1: waits for the program to end (default 10 s) and prints how, "signal N"
# or "exit N".
e2e_wait_for_ending() {
  e2e_wait_for_exit "$@" >/dev/null
  cat "$E2E_WORK/ending" 2>/dev/null || e2e_fail "the program's end was not told (no E2E_EXACT=1?)"
}

# After e2e_wait_for_ending: the bytes the program had read when it ended.
e2e_bytes_read_at_end() {
  awk '/^rchar:/ { print $2 }' "$E2E_WORK/ending.io" 2>/dev/null | grep . || e2e_fail "the bytes read by the end were not told"
}

e2e_expect_eq() {
  local what="$1" expected="$2" actual="$3"
  [ "$expected" == "$actual" ] || e2e_fail "$what: expected [$expected], got [$actual]"
}

# Text at a 1-based column of a row, `length` characters long.
e2e_cells() {
  local row="$1" column="$2" length="$3" line
  line="$(e2e_row "$row")"
  printf '%s' "${line:column-1:length}"
}

# A line of `count` copies of a string.
e2e_repeat() {
  local text="$1" count="$2" out="" i
  for ((i = 0; i < count; i++)); do out+="$text"; done
  printf '%s' "$out"
}

# One 11-byte CHANNELS.NME record: the name, then zero bytes.
e2e_record() {
  local LC_ALL=C zeros='\0\0\0\0\0\0\0\0\0\0\0'  # the name's length in bytes; no process per record
  printf "%s${zeros:0:2 * (11 - ${#1})}" "$1"
}

e2e_pass() { echo "PASS: $(basename "$0")"; }
