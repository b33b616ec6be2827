# Names typed into the entry field as a UTF-8 terminal sends them, byte for byte: the glyphs that nme prints
# for control codes store those codes, but for the three whose codes would erase, end or cancel (which beep,
# and in the list do nothing); a letter and a combining mark pasted together are the one letter of code
# page 437 that they make.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# Opens the field on channel 1 of a small file.
field_on_channel_1() {
  { e2e_record ""; e2e_record "OLD"; e2e_record "KEEP"; } > CHANNELS.NME
  e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "OLD"
  "$@"
  e2e_press IC
  e2e_wait_for_text "Type new text"
}

# Once the field shows `shown` (its ten places), ENTER, F10 and Y; channel 1 must then hold `record`
# (printf's escapes) and nothing else may have changed.
saved_as() {
  local shown="$1" record="$2"
  e2e_wait_for_text "$shown"
  e2e_press Enter
  e2e_wait_for_text "[INS] = edit entry"
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_keys Y
  e2e_expect_eq "exit status" 0 "$(e2e_wait_for_exit)"
  { e2e_record ""; printf "$record"; e2e_record "KEEP"; } > expected.nme
  e2e_expect_eq "the records" "$(od -An -tx1 expected.nme)" "$(od -An -tx1 CHANNELS.NME)"
}

in_the_list() {
  # The arrow of 27 and the note of 13, where ESC would abort and ENTER do nothing: nothing at all.
  e2e_keys_taken -H e2 86 90 e2 99 aa
}

control_glyphs() {
  field_on_channel_1 in_the_list
  # The smiley, NEWS, the bullet in a square (8), the note (13), the arrow (27), the circle (9), the house.
  e2e_keys -H e2 98 ba 4e 45 57 53 e2 97 98 e2 99 aa e2 86 90 e2 97 8b e2 8c 82
  saved_as "☺NEWS○⌂∙∙∙" '\001NEWS\011\177\0\0\0\0'
}

decomposed_paste() {
  field_on_channel_1
  # Cafe and U+0301, E and U+0301, pasted: tmux writes a paste to the program in one go, as a terminal does.
  e2e_tmux set-buffer -b decomposed "$(printf 'Cafe\314\201E\314\201')" \; paste-buffer -d -b decomposed -t "$E2E_SESSION"
  saved_as "CaféÉ∙∙∙∙∙" 'Caf\202\220\0\0\0\0\0\0'
}

e2e_section control_glyphs
e2e_section decomposed_paste
e2e_run
