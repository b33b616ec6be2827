# The keypad as terminals send it in keypad transmit mode (SS3 sequences), for the terminal types tmux
# emulates: keypad digits type into a name, keypad ENTER ends the entry field and answers the update
# question, Shift+Down moves the selection like Down.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

highlight_on() { e2e_styled_screen | sed -n "${1}p" | grep -q $'\e\\[30m'; }

keypad_as() {
  E2E_TERM="$1"
  { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; e2e_record NEWS; } > CHANNELS.NME
  e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "[INS] = edit entry"
  e2e_wait_for_text "SYSOPS"
  e2e_expect_eq "$E2E_TERM: keypad transmit mode" 1 "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{keypad_flag}')"
  highlight_on 8 || e2e_fail "$E2E_TERM: no highlight on channel 1"
  e2e_press S-Down                        # channel 2
  highlight_on 9 || e2e_fail "$E2E_TERM: Shift+Down did not move the selection"
  e2e_press IC
  e2e_wait_for_text "Type new text (max 10 char, no spaces): ∙∙∙∙∙∙∙∙∙∙"
  e2e_keys KP1 KP2 KP0 KP9
  e2e_wait_for_text "no spaces): 1209∙∙∙∙∙∙"
  e2e_press KPEnter                       # ends the field
  e2e_wait_for_text "[INS] = edit entry"
  e2e_expect_eq "$E2E_TERM: the name typed on the keypad" "1209" "$(e2e_cells 9 31 4)"
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_keys KPEnter                        # answers the question: update
  e2e_expect_eq "$E2E_TERM: exit status" 0 "$(e2e_wait_for_exit)"
  e2e_wait_for_text "Files have been updated."
  e2e_expect_eq "$E2E_TERM: the record" "$(od -An -c <(e2e_record 1209))" "$(od -An -c <(dd if=CHANNELS.NME bs=1 skip=22 count=11 status=none))"
}

e2e_section tmux-256color keypad_as tmux-256color
e2e_section screen keypad_as screen
e2e_section xterm-256color keypad_as xterm-256color
e2e_run
