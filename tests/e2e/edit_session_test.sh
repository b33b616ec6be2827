# A whole edit through the real terminal: the editor's keys as tmux sends them for this terminal type
# (arrows, Home, End, PgUp, PgDn with and without Ctrl, Ins, Del, F10), typed text, the save question,
# and the records that reach the file; for each terminal type the program meets (tmux, screen, xterm,
# the Linux console), some of whose descriptions lack the Ctrl forms.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

edit_as() {
  E2E_TERM="$1"
  {
    e2e_record ""
    for channel in $(seq 1 20); do e2e_record "$(printf 'CH%02d' "$channel")"; done
  } > CHANNELS.NME

  e2e_start_editor channels.nme
  e2e_wait_for_text "CH15"
  e2e_expect_eq "the file's name in the header" "CHANNELS.NME" "$(e2e_cells 6 30 12)"

  e2e_press C-End            # channel 20 on the page 16 to 30
  e2e_wait_for_text "CH20"
  e2e_press DC               # clears 20
  e2e_press C-Home           # channel 1
  e2e_wait_for_text "CH01"
  e2e_press Down             # channel 2
  e2e_press IC
  e2e_wait_for_text "Type new text (max 10 char, no spaces):"
  e2e_keys "NEWS"
  e2e_press Enter            # channel 2 is NEWS
  e2e_wait_for_text "[INS] = edit entry"
  e2e_press C-NPage          # channel 17
  e2e_press DC               # clears 17
  e2e_press C-PPage          # channel 2
  e2e_press Up               # channel 1
  e2e_press End              # channel 20
  e2e_press PPage            # channel 5
  e2e_press IC
  e2e_wait_for_text "Type new text"
  e2e_keys "FIVE"
  e2e_press Enter            # channel 5 is FIVE
  e2e_press Home             # channel 1
  e2e_press NPage            # channel 16
  e2e_press DC               # clears 16
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  e2e_keys y
  status="$(e2e_wait_for_exit)"
  e2e_expect_eq "$E2E_TERM: exit status" "0" "$status"
  e2e_wait_for_text "Files have been updated."

  {
    e2e_record ""
    for channel in $(seq 1 20); do
      case "$channel" in
        2) e2e_record "NEWS" ;;
        5) e2e_record "FIVE" ;;
        16 | 17 | 20) e2e_record "" ;;
        *) e2e_record "$(printf 'CH%02d' "$channel")" ;;
      esac
    done
  } > expected.nme
  e2e_expect_eq "$E2E_TERM: the records in the file" "$(od -An -c expected.nme)" "$(od -An -c CHANNELS.NME)"
}

e2e_section tmux-256color edit_as tmux-256color
e2e_section screen edit_as screen
e2e_section xterm-256color edit_as xterm-256color
e2e_section linux edit_as linux
e2e_run
