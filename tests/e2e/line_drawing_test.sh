# Without a UTF-8 locale the frame is drawn with the terminal's own line-drawing characters (its alternate
# character set: tmux keeps them as the VT100 letters l q k x ... with a mark it shows as SO), for a terminal
# that switches sets with SO/SI and one that designates them (xterm's ESC ( 0); the texts stay plain.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

frame_as() {
  local term="$1" styled line before after_mark
  { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; } > CHANNELS.NME
  E2E_TERM="$term" E2E_ENV="LC_ALL=C" e2e_start_editor CHANNELS.NME
  e2e_wait_for_text "SYSOPS"
  e2e_wait_for_text "[INS] = edit entry"
  e2e_expect_eq "$term: top line" "l$(e2e_repeat "q" 77)k" "$(e2e_row 1)"
  e2e_expect_eq "$term: separator" "t$(e2e_repeat "q" 77)u" "$(e2e_row 5)"
  e2e_expect_eq "$term: bottom line" "m$(e2e_repeat "q" 77)j" "$(e2e_row 25)"
  styled="$(e2e_styled_screen)"
  grep -qF $'\x0el'"$(e2e_repeat "q" 77)k" <<< "$(sed -n 1p <<< "$styled")" || e2e_fail "$term: the top line is not line drawing"
  grep -qF $'\x0ex' <<< "$(sed -n 8p <<< "$styled")" || e2e_fail "$term: the side is not line drawing"
  # The last change of set before the title: back to plain characters.
  line="$(sed -n 2p <<< "$styled")"
  before="${line%%TOLVEX*}"
  after_mark="${before##*[$'\x0e\x0f']}"
  e2e_expect_eq "$term: the set the title is written in" $'\x0f' "${before:${#before}-${#after_mark}-1:1}"
  e2e_expect_eq "$term: a name" "   1:            GENERAL" "$(e2e_cells 8 14 24)"
  e2e_press Escape
  e2e_expect_eq "$term: exit status" 0 "$(e2e_wait_for_exit)"
}

e2e_section tmux-256color frame_as tmux-256color
e2e_section xterm-256color frame_as xterm-256color
e2e_run
