# Helpers for runs of both programs in a sysop's shell. A script is run as
#   bash script.sh NME TOLVEX SOURCE-DIR BUILD-DIR
# and starts with
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#   shell_init "$@"
# It works in $WORK (a fresh temporary directory, its working directory, removed at the end), counts
# failures with the checks of tests/support/checks.sh and ends with `checks_finish`. `shell_interactive`
# starts an interactive bash in a tmux pane of its own (a private server, -L), which `after_tab` types into.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

shell_init() {
  if [ $# -lt 3 ] || [ ! -x "$1" ] || [ ! -x "$2" ] || [ ! -d "$3" ]; then
    echo "usage: bash $0 NME TOLVEX SOURCE-DIR [BUILD-DIR]" >&2
    exit 2
  fi
  NME="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  TOLVEX="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
  SRC="$(cd "$3" && pwd)"
  BUILD="${4:+$(cd "$4" && pwd)}"
  WORK="$(mktemp -d)"
  SOCKET="tolvex-shell-$$"
  trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
  cd "$WORK" || exit 1
}

pane() { tmux -L "$SOCKET" -f /dev/null "$@"; }

# A git of our own: no system or user configuration, fixed names, no pager or editor, and nme (and tolvex)
# on the PATH as after an install.
shell_git() {
  command -v git >/dev/null || { echo "FAIL: git is needed (scripts/ensure-deps.sh --tests installs it)"; exit 1; }
  export HOME="$WORK/home" GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=sysop GIT_AUTHOR_EMAIL=sysop@bbs.invalid \
    GIT_COMMITTER_NAME=sysop GIT_COMMITTER_EMAIL=sysop@bbs.invalid GIT_PAGER=cat PAGER=cat GIT_EDITOR=: \
    TMPDIR="$WORK/tmp"
  mkdir -p "$HOME" "$TMPDIR" "$WORK/bin"
  ln -sf "$NME" "$WORK/bin/nme"
  ln -sf "$TOLVEX" "$WORK/bin/tolvex"
  export PATH="$WORK/bin:$PATH"
  git config --global init.defaultBranch main
}

# readme_git_line WHAT PATTERN EXPECTED: the README's first line that PATTERN finds (grep), its comment cut off,
# into $readme_line; it must be EXPECTED, and stand the same in nme.1.
readme_git_line() {
  readme_line="$(grep -m1 -- "$2" "$SRC/README.md" | sed 's/ *#.*//')"
  check "the README's $1" "$3" "$readme_line"
  check_has "nme.1 has the README's $1" "$readme_line" "$(sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" "$SRC/docs/nme.1")"
}

# The lines of the README's ```sh block whose first line is FIRST.
readme_block() {
  awk -v first="$1" '
    /^```/ { if (inside) exit; sh = ($0 == "```sh"); started = 0; next }
    sh && !started { started = 1; inside = ($0 == first) }
    inside { print }' "$SRC/README.md"
}

# shell_interactive RCFILE [VARIABLE=VALUE ...]: an interactive bash on RCFILE, whose prompt is "READY> ",
# with the environment given; returns once it prompts, since keys typed before readline reads them would
# be echoed by the terminal instead.
shell_interactive() {
  local rc="$1" waited=0
  shift
  command -v tmux >/dev/null || { echo "FAIL: tmux is needed (scripts/ensure-deps.sh --tests installs it)"; exit 1; }
  pane new-session -d -x 200 -y 6 "env -u BASH_ENV PATH='$PATH' $* bash --noprofile --rcfile '$WORK/$rc' -i"
  until pane capture-pane -p -t 0 | grep -q '^READY>'; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && { echo "FAIL: no prompt from the interactive bash"; exit 1; }
  done
}

# after_tab WHAT TEXT EXPECTED: TEXT typed, a TAB, a marker; the prompt's line must then be EXPECTED and
# the marker. The line is emptied afterwards.
TABS=0
after_tab() {
  TABS=$((TABS + 1))
  local marker="#$TABS#" line="" waited=0
  pane send-keys -t 0 -l "$2" \; send-keys -t 0 Tab \; send-keys -t 0 -l "$marker"
  until line="$(pane capture-pane -p -t 0 | grep -F -- "$marker" | tail -1)" && [ -n "$line" ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && break
  done
  check "in bash: $1" "READY> $3$marker" "$line"
  pane send-keys -t 0 C-a C-k
}

