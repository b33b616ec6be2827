# Names from files reach the terminal only as glyphs: a file name and a channel name holding ESC (27),
# BEL (7) and CSI (155) put no control sequence of their own on the terminal. Every byte the program
# writes is captured (tmux pipe-pane) and checked: valid UTF-8, no BEL, no C1 control, ESC only as the
# start of the sequences curses itself sends; and the names show as ← (27), • (7) and ¢ (155). A file name
# in UTF-8 shows its characters.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

glyphs_only() {
  # The file's name: an operating-system command (ESC ] ... BEL) and a CSI clear-screen, as bytes.
  name=$'A\x1b]0;X\x07\x9b2J.NME'
  {
    e2e_record ""
    e2e_record $'\x1b[31m\x07\x9bZ'  # channel 1: an SGR, BEL and CSI
    e2e_record "PLAIN"
  } > "$name"
  original="$(od -An -tx1 "$name")"

  e2e_start_captured "$name"
  e2e_skip_pause
  e2e_wait_for_text "PLAIN"
  e2e_expect_eq "the file's name in the header" "A←]0;X•¢2J.NME" "$(e2e_cells 6 30 14)"
  e2e_expect_eq "channel 1's name in the list" "←[31m•¢Z" "$(e2e_cells 8 31 8)"
  e2e_press Escape
  e2e_expect_eq "exit status" "0" "$(e2e_wait_for_exit)"
  e2e_end_capture
  e2e_expect_eq "the file" "$original" "$(od -An -tx1 "$name")"

  out="$E2E_WORK/out.bin"
  [ -s "$out" ] || e2e_fail "nothing was captured"
  iconv -f UTF-8 -t UTF-32 "$out" > /dev/null 2>&1 || e2e_fail "the output is not valid UTF-8 (a raw byte 155?)"
  LC_ALL=C grep -qa $'\x07' "$out" && e2e_fail "a BEL byte reached the terminal"
  LC_ALL=C grep -qa $'\xc2[\x80-\x9f]' "$out" && e2e_fail "a C1 control (CSI 155 among them) reached the terminal"
  others="$(LC_ALL=C grep -ao $'\x1b.' "$out" | LC_ALL=C grep -av $'^\x1b[[()78=>M]$' | od -An -c | head -5)"
  [ -z "$others" ] || e2e_fail "ESC followed by something curses does not send: $others"
  LC_ALL=C grep -qa $'\x1b]' "$out" && e2e_fail "an operating-system command (ESC ]) reached the terminal"
  for glyph in ← • ¢; do
    LC_ALL=C grep -qaF "$glyph" "$out" || e2e_fail "the glyph $glyph never reached the terminal"
  done
}

# A UTF-8 file name shows its characters in the header: those code page 437 has as themselves, one it
# lacks as a stand-in.
utf8_name() {
  name="zürich-中.nme"
  { e2e_record ""; e2e_record "PLAIN"; } > "$name"
  e2e_start "$name"
  e2e_skip_pause
  e2e_wait_for_text "PLAIN"
  e2e_expect_eq "the file's name in the header" "ZüRICH-?.NME" "$(e2e_cells 6 30 12)"
  e2e_press Escape
  e2e_expect_eq "exit status" "0" "$(e2e_wait_for_exit)"
}

e2e_section glyphs_only
e2e_section utf8_name
e2e_run
