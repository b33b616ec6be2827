# Terminals of 80 x 24 and 79 x 24, the sizes most terminals open with: the PC keeps its 25-row screen
# and the terminal shows rows 1 to 24 (the bottom frame line, which carries nothing, is left out) and
# columns 1 to 79. The editor, the entry field, the update question, an ECode error and the final screen
# all stand where they stand on the PC.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

channels() { e2e_record ""; for channel in $(seq 1 20); do e2e_record "$(printf 'CH%02d' "$channel")"; done; }
bar="$(e2e_repeat "═" 77)"

# The editor, the entry field, the update question and the final screen.
view_of() {
  export E2E_COLUMNS="$1" E2E_ROWS=24
  local size="$1 x 24"
  channels > CHANNELS.NME
  e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "[ESC] = ABORT"
  e2e_wait_for_text "CH15"
  e2e_expect_eq "$size: top line" "╔${bar}╗" "$(e2e_row 1)"
  e2e_expect_eq "$size: rows shown" 24 "$(e2e_screen | wc -l)"
  e2e_row 24 | grep -qF "[INS] = edit entry" || e2e_fail "$size: row 24 is not the help line: $(e2e_row 24)"
  e2e_expect_eq "$size: channel 1 on row 8" "   1:            CH01" "$(e2e_cells 8 14 21)"
  e2e_press Down
  e2e_press IC
  e2e_wait_for_text "Type new text (max 10 char, no spaces): ∙∙∙∙∙∙∙∙∙∙"
  e2e_row 23 | grep -qF "Type new text" || e2e_fail "$size: the entry field is not on row 23"
  e2e_keys "NEWS"
  e2e_wait_for_text "no spaces): NEWS∙∙∙∙∙∙"
  e2e_press Enter
  e2e_wait_for_text "[INS] = edit entry"
  e2e_expect_eq "$size: the new name" "NEWS" "$(e2e_cells 9 31 4)"
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_row 12 | grep -qF "OK to update files? [Y/n]:" || e2e_fail "$size: the question is not on row 12"
  e2e_keys y
  e2e_expect_eq "$size: exit status" 0 "$(e2e_wait_for_exit)"
  # The final screen, moved up one row as the PC leaves it, the prompt on the terminal's last row.
  e2e_expect_eq "$size: closing message above the prompt" "Files have been updated." "$(e2e_cells 13 28 24)"
  e2e_expect_eq "$size: prompt on the last row" "$E2E_PROMPT" "$(e2e_row 24 | cut -c1-7)"
  e2e_row 1 | grep -qF "TOLVEX, version 1.00" || e2e_fail "$size: the final screen does not start with the title"
  e2e_expect_eq "$size: the record" "NEWS" "$(dd if=CHANNELS.NME bs=1 skip=22 count=11 status=none | tr -d '\0')"
}

# A file that cannot be written: the ECode line of the open stands on row 22 (two rows of the view below it,
# 23 and 24, in the final screen above the note that says why).
ecode_of() {
  export E2E_COLUMNS="$1" E2E_ROWS=24
  local size="$1 x 24"
  channels > CHANNELS.NME
  chmod a-w CHANNELS.NME
  e2e_start CHANNELS.NME
  e2e_expect_eq "$size: exit status after the ECode error" 0 "$(e2e_wait_for_exit)"
  local ecode note
  ecode="$(e2e_screen | grep -nF "ECode error: 261, Element: 6145" | cut -d: -f1)"
  note="$(e2e_screen | grep -n "^tolvex: " | head -1 | cut -d: -f1)"
  [ -n "$ecode" ] && [ -n "$note" ] || e2e_fail "$size: no ECode line, or no note after it"
  e2e_expect_eq "$size: rows of the view below the ECode line" 2 "$((note - ecode - 1))"
  e2e_screen | grep -qF "$E2E_PROMPT" || e2e_fail "$size: no prompt after the ECode error"
  chmod u+w CHANNELS.NME
}

e2e_section view_80 view_of 80
e2e_section view_79 view_of 79
e2e_section ecode_80 ecode_of 80
e2e_section ecode_79 ecode_of 79
e2e_run
