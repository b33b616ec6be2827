# Terminals far from xterm, driven as their descriptions say: an 8-bit terminal's C1 keys (xterm-8bit sends
# Down as SS3 B in one byte, Ins and F10 as CSI 2 ~ and CSI 21 ~) work and leave nothing typed; on a VT52 or
# an ADM-3A nothing the run sends, the text left after it included, is an ANSI sequence. tmux shows neither
# kind of terminal, so the runs are followed through the bytes the program writes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# Waits (10 s at most) until the program has written the text.
wait_for_output() {
  local waited=0
  until LC_ALL=C grep -qaF "$1" out.bin 2>/dev/null; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && e2e_fail "the program never wrote \"$1\""
  done
  return 0
}

start_on() {
  E2E_TERM="$1" e2e_start_captured CHANNELS.NME
  wait_for_output "Reading"
  E2E_PID="$(e2e_program_pid)"
  e2e_keys Space
  wait_for_output "ASSIGNED"
}

eight_bit_keys() {
  { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; } > CHANNELS.NME
  start_on xterm-8bit
  e2e_keys_taken -H 8f 42     # Down
  e2e_keys_taken -H 9b 32 7e  # Ins
  e2e_keys_taken NEWS Enter
  e2e_keys_taken -H 9b 32 31 7e  # F10
  wait_for_output "OK to update files?"
  e2e_keys Y
  e2e_expect_eq "exit status" 0 "$(e2e_wait_for_exit)"
  e2e_end_capture
  { e2e_record ""; e2e_record GENERAL; e2e_record NEWS; } > expected.nme
  cmp -s expected.nme CHANNELS.NME || e2e_fail "channel 2 is not NEWS alone: $(od -c CHANNELS.NME | head -3)"
}

no_ansi_on() {
  { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; } > CHANNELS.NME
  start_on "$1"
  e2e_keys Escape
  e2e_expect_eq "exit status" 0 "$(e2e_wait_for_exit)"
  e2e_end_capture
  if LC_ALL=C grep -qaF $'\e[' out.bin; then
    e2e_fail "$1: the run sent ANSI sequences: $(LC_ALL=C grep -aoE $'.{0,12}\e\\[[0-9;?]*[A-Za-z]' out.bin | head -3 | cat -v)"
  fi
  # The last screen stays behind as plain text.
  LC_ALL=C grep -qaE "ASSIGNED +CHANNELS.NME" out.bin || e2e_fail "$1: the last screen was not left behind"
}

e2e_section eight_bit_keys
e2e_section vt52 no_ansi_on vt52
e2e_section adm3a no_ansi_on adm3a
e2e_run
