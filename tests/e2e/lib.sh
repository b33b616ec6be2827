# Helpers for end-to-end runs of the real tolvex binary in a tmux pane of its own.
#
# A test script is run as `bash script <tolvex-binary> <source-dir>` and starts with:
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#   e2e_init "$@"
# Every run gets a private tmux server (-L), a fresh temporary directory as its working directory, and
# is torn down at exit, whatever happened.

set -u

export LC_ALL=C.UTF-8  # tmux and the pane both speak UTF-8, and bash counts characters, not bytes

E2E_BIN=""
E2E_SRC=""
E2E_WORK=""
E2E_RUNS=0
E2E_SOCKET="tolvex-e2e-$$-0"
E2E_SESSION="run"
E2E_TERM="${E2E_TERM:-tmux-256color}"
E2E_PROMPT='PROMPT>'

e2e_init() {
  if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: bash $0 <tolvex-binary> [source-dir]" >&2
    exit 2
  fi
  E2E_BIN="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  E2E_SRC="${2:-}"
  command -v tmux >/dev/null || { echo "FAIL: tmux is needed for the end-to-end tests" >&2; exit 1; }
  E2E_WORK="$(mktemp -d)"
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  e2e_kill_server
  [ -n "$E2E_WORK" ] && rm -rf "$E2E_WORK"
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
# set as well.
e2e_start() {
  local columns="${E2E_COLUMNS:-80}" rows="${E2E_ROWS:-25}"
  rm -f "$E2E_WORK/status"
  {
    echo "cd $(printf %q "$E2E_WORK") || exit 1"
    echo "export TERM=$(printf %q "$E2E_TERM") LC_ALL=C.UTF-8 ${E2E_ENV:-}"
    printf '%q' "$E2E_BIN"
    local arg
    for arg in "$@"; do printf ' %q' "$arg"; done
    echo
    echo "echo \$? > status"
    echo "printf %s $(printf %q "$E2E_PROMPT")"
    echo "exec sleep 600"
  } > "$E2E_WORK/.run.sh"
  e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x "$columns" -y "$rows" "bash $E2E_WORK/.run.sh"
}

# Stops the run's tmux server, for tests that start more than one run. The next run gets a server of its
# own: a new server on the socket of one that is still going away can fail to start.
e2e_stop() {
  e2e_kill_server
  E2E_RUNS=$((E2E_RUNS + 1))
  E2E_SOCKET="tolvex-e2e-$$-$E2E_RUNS"
}

e2e_keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# The pane with its colours and attributes, to see changes that the text alone does not show.
e2e_styled_screen() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION"; }

# Sends keys and waits until the pane changes (default 10 s). The editor drops keys typed ahead of it,
# so each command key must wait for the screen that answers the one before.
e2e_press() {
  local before waited=0
  before="$(e2e_styled_screen)"
  e2e_keys "$@"
  while [ "$(e2e_styled_screen)" == "$before" ]; do
    sleep 0.05
    waited=$((waited + 1))
    [ "$waited" -ge 200 ] && e2e_fail "no answer on the screen to the keys: $*"
  done
  return 0
}

e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }

# One row of the pane (1-based), as text.
e2e_row() { e2e_screen | sed -n "${1}p"; }

# The process id of the program in the pane (the pane's wrapper shell is its parent); read from /proc,
# which needs no process tools.
e2e_program_pid() {
  local shell stat
  shell="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')"
  for stat in /proc/[0-9]*/stat; do
    # pid (comm) state ppid ...
    awk -v parent="$shell" '$4 == parent { print $1 }' "$stat" 2>/dev/null
  done | head -n 1
}

# The state letter of a process (R, S, T, Z ...).
e2e_process_state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }

# Waits (up to 10 s) until a process is in the given state.
e2e_wait_for_state() {
  local pid="$1" state="$2" waited=0
  until [ "$(e2e_process_state "$pid")" == "$state" ]; do
    sleep 0.05
    waited=$((waited + 1))
    [ "$waited" -ge 200 ] && e2e_fail "process $pid never reached state $state"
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
  while ! e2e_screen 2>/dev/null | grep -qF -- "$text"; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -ge $((timeout * 10)) ] && e2e_fail "\"$text\" did not appear within ${timeout}s"
  done
  return 0
}

# Waits for the program to end (default 10 s) and prints its exit status.
e2e_wait_for_exit() {
  local timeout="${1:-10}" waited=0
  while [ ! -s "$E2E_WORK/status" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -ge $((timeout * 10)) ] && e2e_fail "the program did not end within ${timeout}s"
  done
  # The prompt follows the status; let it reach the pane.
  e2e_wait_for_text "$E2E_PROMPT" 5 >/dev/null
  cat "$E2E_WORK/status"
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

e2e_pass() { echo "PASS: $(basename "$0")"; }
