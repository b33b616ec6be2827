# The comparison-only keys as each terminal type sends them: TAB and Shift+TAB switch the column, Left and
# Right (plain and with Ctrl) copy a name across, and the records reach both files.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# The attribute of a cell, as tmux shows it: the highlight is black on light grey.
highlighted() { e2e_styled_screen | sed -n "${1}p" | grep -q $'\e\\[30m\e\\[47m'"$2"; }

compare_as() {
  E2E_TERM="$1"
  { e2e_record ""; e2e_record A1; e2e_record A2; e2e_record A3; e2e_record A4; } > one.nme
  { e2e_record ""; e2e_record B1; e2e_record B2; e2e_record B3; e2e_record B4; } > two.nme
  e2e_start_editor one.nme two.nme
  e2e_wait_for_text "[TAB] = chg col"
  highlighted 8 " A1" || e2e_fail "$E2E_TERM: the highlight does not start in file 1's column"
  e2e_press Tab
  highlighted 8 " B1" || e2e_fail "$E2E_TERM: TAB did not move the highlight to file 2's column"
  e2e_press BTab
  highlighted 8 " A1" || e2e_fail "$E2E_TERM: Shift+TAB did not move the highlight back"
  e2e_press Left                     # channel 1: B1 into file 1
  e2e_expect_eq "$E2E_TERM: Left" "B1" "$(e2e_cells 8 31 2)"
  e2e_press Down
  e2e_press Right                    # channel 2: A2 into file 2
  e2e_expect_eq "$E2E_TERM: Right" "A2" "$(e2e_cells 9 56 2)"
  e2e_press Down
  e2e_press C-Left                   # channel 3: B3 into file 1
  e2e_expect_eq "$E2E_TERM: Ctrl+Left" "B3" "$(e2e_cells 10 31 2)"
  e2e_press Down
  e2e_press C-Right                  # channel 4: A4 into file 2
  e2e_expect_eq "$E2E_TERM: Ctrl+Right" "A4" "$(e2e_cells 11 56 2)"
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_keys y
  e2e_expect_eq "$E2E_TERM: exit status" "0" "$(e2e_wait_for_exit)"
  { e2e_record ""; e2e_record B1; e2e_record A2; e2e_record B3; e2e_record A4; } > expected.nme
  e2e_expect_eq "$E2E_TERM: file 1" "$(od -An -c expected.nme)" "$(od -An -c one.nme)"
  e2e_expect_eq "$E2E_TERM: file 2" "$(od -An -c expected.nme)" "$(od -An -c two.nme)"
}

e2e_section tmux-256color compare_as tmux-256color
e2e_section screen compare_as screen
e2e_section xterm-256color compare_as xterm-256color
e2e_section linux compare_as linux
e2e_run
