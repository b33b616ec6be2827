# Whole runs of the real binary as a sysop does them: a rename saved to disk, a comparison with copies
# both ways saved to both files, and an abort that leaves both files as they were. After each the
# terminal shows the closing message above the prompt.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# A file of `count` records named by the function `name_of channel`.
channel_file() {
  local count="$1" channel
  for ((channel = 0; channel < count; channel++)); do e2e_record "$(name_of "$channel")"; done
}

# Channel 12 renamed NEWS in a file of 100 records: the 11 bytes at byte 132 change and nothing else.
rename_saved() {
  name_of() { case "$1" in 0) ;; 12) echo OLDNAME ;; *) printf 'CHAN%d' "$1" ;; esac; }
  channel_file 100 > chan.nme
  cp chan.nme before.nme
  e2e_start_editor chan.nme
  e2e_wait_for_text "[ESC] = ABORT"
  e2e_wait_for_text "CHAN15"
  for ((i = 1; i < 12; i++)); do e2e_press Down; done
  e2e_press IC
  e2e_wait_for_text "Type new text (max 10 char, no spaces): ∙∙∙∙∙∙∙∙∙∙"
  e2e_keys "NEWS"
  e2e_wait_for_text "Type new text (max 10 char, no spaces): NEWS∙∙∙∙∙∙"
  e2e_press Enter
  e2e_wait_for_text "[INS] = edit entry"
  e2e_expect_eq "channel 12 after the edit" "  12:            NEWS" "$(e2e_cells 19 14 21)"
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_keys Y
  e2e_expect_eq "exit status" "0" "$(e2e_wait_for_exit)"
  e2e_expect_eq "closing message above the prompt" "Files have been updated." "$(e2e_cells 13 28 24)"
  e2e_expect_eq "prompt on the last row" "$E2E_PROMPT" "$(e2e_row 25 | cut -c1-7)"
  changed="$(cmp -l before.nme chan.nme | awk '{ print $1 - 1 }' | tr '\n' ' ')"
  e2e_expect_eq "bytes changed (offsets)" "132 133 134 135 136 137 138 " "$changed"
  e2e_expect_eq "the new record" "NEWS" "$(dd if=chan.nme bs=1 skip=132 count=11 status=none | tr -d '\0')"
}

# File 1 of 5 records and file 2 of 8, differing in channels 1, 3 and 6.
comparison_files() {
  name_of() { case "$1" in 1) echo LEFT1 ;; 2) echo SAME ;; 3) echo LEFT3 ;; esac; }
  channel_file 5 > one.nme
  name_of() { case "$1" in 1) echo RIGHT1 ;; 2) echo SAME ;; 3) echo RIGHT3 ;; 6) echo SIX ;; esac; }
  channel_file 8 > two.nme
}

# Comparison mode: copy both ways, a typed name and a cleared one, saved to both files.
comparison_saved() {
  comparison_files
  e2e_start_editor one.nme two.nme
  e2e_wait_for_text "[TAB] = chg col"
  e2e_expect_eq "marker on channel 1" "≈" "$(e2e_cells 8 48 1)"
  e2e_expect_eq "no marker on channel 2" " " "$(e2e_cells 9 48 1)"
  e2e_press Left                  # channel 1: RIGHT1 into file 1
  e2e_expect_eq "channel 1 after Left" "RIGHT1" "$(e2e_cells 8 31 6)"
  e2e_expect_eq "marker gone" " " "$(e2e_cells 8 48 1)"
  e2e_press Down
  e2e_press Down                  # channel 3
  e2e_press Right                 # LEFT3 into file 2
  e2e_expect_eq "channel 3 after Right" "LEFT3" "$(e2e_cells 10 56 5)"
  e2e_press Down
  e2e_press Down
  e2e_press Down                  # channel 6
  e2e_press Tab
  e2e_press DC                    # file 2's SIX cleared
  e2e_press Up                    # channel 5
  e2e_press IC
  e2e_wait_for_text "Type new text"
  e2e_keys "FIVE"
  e2e_press Enter                 # file 2's channel 5 is FIVE
  e2e_expect_eq "channel 5 in file 2" "FIVE" "$(e2e_cells 12 56 4)"
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_keys Enter
  e2e_expect_eq "exit status" "0" "$(e2e_wait_for_exit)"
  e2e_wait_for_text "Files have been updated."
  name_of() { case "$1" in 1) echo RIGHT1 ;; 2) echo SAME ;; 3) echo LEFT3 ;; esac; }
  channel_file 5 > expected1.nme
  name_of() { case "$1" in 1) echo RIGHT1 ;; 2) echo SAME ;; 3) echo LEFT3 ;; 5) echo FIVE ;; esac; }
  channel_file 8 > expected2.nme
  cmp -s expected1.nme one.nme || e2e_fail "file 1 is not as expected: $(od -An -c one.nme)"
  cmp -s expected2.nme two.nme || e2e_fail "file 2 is not as expected: $(od -An -c two.nme)"
}

# ESC after changes: both files byte-identical, the cancel message left on the terminal.
abort_keeps_files() {
  comparison_files
  cp one.nme one.before
  cp two.nme two.before
  e2e_start_editor one.nme two.nme
  e2e_wait_for_text "[TAB] = chg col"
  e2e_press DC
  e2e_press Right
  e2e_keys Escape
  e2e_expect_eq "exit status" "0" "$(e2e_wait_for_exit)"
  e2e_wait_for_text "TOLVEX operation cancelled at your request - exiting."
  cmp -s one.before one.nme || e2e_fail "file 1 changed after ESC"
  cmp -s two.before two.nme || e2e_fail "file 2 changed after ESC"
}

e2e_section rename_saved
e2e_section comparison_saved
e2e_section abort_keeps_files
e2e_run
