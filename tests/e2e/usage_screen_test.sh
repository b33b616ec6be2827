# With no arguments TOLVEX shows its frame, the title lines and the usage text, ends at a key with exit
# status 0, and leaves its last screen on the terminal, scrolled up one line, with the prompt below; with a
# name that is not found it does the same and says which name, on standard error.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

title1="TOLVEX, version 1.00, compiled Debember 19, 1992"
title2="another utility for SysOps from the Quillmere BBS"
title3="by Venholt"
bar="$(e2e_repeat "═" 77)"
blank="$(e2e_repeat " " 77)"

# Row r of the frame with a text centred about column 40, as the title lines are.
centred() {
  local text="$1" start=$((40 - ${#1} / 2))
  local left=$((start - 2)) right=$((77 - (start - 2) - ${#1}))
  printf '║%s%s%s║' "$(e2e_repeat " " "$left")" "$text" "$(e2e_repeat " " "$right")"
}
at_column_10() {
  printf '║        %s%s║' "$1" "$(e2e_repeat " " $((69 - ${#1})))"
}

expected=(
  "╔${bar}╗"
  "$(centred "$title1")"
  "$(centred "$title2")"
  "$(centred "$title3")"
  "╠${bar}╣"
  "║${blank}║"
  "║${blank}║"
  "$(at_column_10 "The correct calling syntax for TOLVEX is:")"
  "║${blank}║"
  "$(at_column_10 "TOLVEX file1 [file2]")"
  "║${blank}║"
  "$(at_column_10 "File1 is required, and may include a DOS drive and path")"
  "$(at_column_10 "specification.  File2 is optional, and if present, will")"
  "$(at_column_10 "enable the comparison display mode of TOLVEX.")"
  "║${blank}║"
  "$(at_column_10 "TOLVEX will allow you to edit, add, or delete channels from")"
  "$(at_column_10 "your Postlink CHANNELS.NME file.")"
  "║${blank}║"
  "$(at_column_10 "IMPORTANT: Make a BACKUP copy of your files before using")"
  "$(at_column_10 "           TOLVEX to view or edit them.")"
  "║${blank}║"
  "║${blank}║"
  "║${blank}║"
  "║${blank}║"
  "╚${bar}╝"
)

# The usage screen in colour and UTF-8, and the last screen it leaves.
in_colour() {
  e2e_start
  e2e_wait_for_text "TOLVEX to view or edit them."
  # One look at the screen, taken well within the usage screen's five seconds, then the key that ends it.
  mapfile -t shown < <(e2e_screen)
  e2e_keys x
  for row in $(seq 1 25); do
    e2e_expect_eq "row $row while waiting" "${expected[row - 1]}" "${shown[row - 1]}"
  done
  e2e_expect_eq "title 1 starts in column 16" "$title1" "${shown[1]:15:${#title1}}"
  e2e_expect_eq "usage line at row 8, column 10" "The correct calling syntax" "${shown[7]:9:26}"

  status="$(e2e_wait_for_exit)"
  e2e_expect_eq "exit status" "0" "$status"

  # The final screen: every row moved up by one, the frame's bottom line on row 24, the prompt on row 25.
  for row in $(seq 1 24); do
    e2e_expect_eq "row $row after the end" "${expected[row]}" "$(e2e_row "$row")"
  done
  e2e_expect_eq "prompt below the screen" "$E2E_PROMPT" "$(e2e_row 25)"
}

# Without UTF-8 and without colour the last screen is left in plain ASCII stand-ins.
plain() {
  E2E_ENV="LC_ALL=C NO_COLOR=1" e2e_start
  e2e_wait_for_text "TOLVEX to view or edit them."
  e2e_keys x
  e2e_expect_eq "exit status without UTF-8" "0" "$(e2e_wait_for_exit)"
  plain_bar="$(e2e_repeat "-" 77)"
  e2e_expect_eq "row 1 in ASCII" "|${expected[1]:1:77}|" "$(e2e_row 1)"
  e2e_expect_eq "row 4 in ASCII" "+${plain_bar}+" "$(e2e_row 4)"
  e2e_expect_eq "row 24 in ASCII" "+${plain_bar}+" "$(e2e_row 24)"
  styled="$(e2e_styled_screen)"
  grep -qE $'\e\\[([0-9]+;)*(3[0-7]|4[0-7]|9[0-7])(;|m)' <<< "$styled" && e2e_fail "colours without colour"
  grep -qF $'\e[1mThe correct calling syntax' <<< "$styled" || e2e_fail "the usage text is not bright"
}

# A name that is not found: the usage screen as ever, exit status 0, and below the screen it leaves the
# note that names it as it was typed; a name that begins with a dot is told that such files are hidden.
not_found() {
  local name="$1" why="$2"
  e2e_start "$name"
  e2e_wait_for_text "TOLVEX to view or edit them."
  e2e_keys x
  e2e_expect_eq "exit status with $name" "0" "$(e2e_wait_for_exit)"
  e2e_tmux capture-pane -p -J -t "$E2E_SESSION" | grep -qxF "tolvex: $name was not found: $why" ||
    e2e_fail "no note for $name: $(e2e_tmux capture-pane -p -J -t "$E2E_SESSION" | tail -4)"
}
missing() { not_found NoSuch.nme "there is no ordinary file of that name"; }
hidden() {
  : > .chan.nme
  not_found .chan.nme "files whose names begin with a dot count as hidden, and hidden files are not opened"
}

e2e_section in_colour
e2e_section plain
e2e_section missing
e2e_section hidden
e2e_run
