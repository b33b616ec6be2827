# Outside text in the program's own messages is shown with its control bytes escaped: a terminal type
# that holds an operating-system command (ESC ] 0 ; ... BEL, which sets the window title) is named in the
# refusal as \e]0;PWNED\x07, and not one raw control byte reaches standard error.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

terminal_type_escaped() {
  printf 'NEWS\0\0\0\0\0\0\0' > F
  # The type as the shell's $'...' writes it; standard error into a file.
  E2E_ENV="TERM=\$'x\\e]0;PWNED\\a'" E2E_PRELUDE="exec 2> err" e2e_start F
  e2e_expect_eq "exit status" 2 "$(e2e_wait_for_exit)"
  grep -qF 'x\e]0;PWNED\x07' err || e2e_fail "the terminal type is not named escaped: $(od -c err | head -5)"
  LC_ALL=C grep -qa $'[\x01-\x09\x0b-\x1f\x7f]' err && e2e_fail "a control byte reached standard error: $(od -c err | head -5)"
  e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_title}' | grep -q PWNED && e2e_fail "the window title was set"
}

e2e_section terminal_type_escaped
e2e_run
