# Another program writing the file while TOLVEX runs, as a real process that keeps to the lock flock(1)
# takes, as a sysop's script would: the update waits while the other holds the lock, saying so on row 14,
# then reads back what it is about to write. A change the other made to another channel is kept beside the
# operator's; one to the channel the operator changed stops the update with nothing written, and TOLVEX
# says so. Two holders that pass the lock to each other do not keep it from TOLVEX; one that keeps it past
# TOLVEX_LOCK_WAIT makes the update give up with nothing written.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

e2e_section keeps_the_other_change waits_for_the_lock 3 "Files have been updated."
e2e_section stops_on_a_conflict waits_for_the_lock 2 "ECode error: 288, Element: 2"
e2e_section passed_on passed_on
e2e_section gives_up gives_up
e2e_section term_while_waiting term_while_waiting
e2e_section killed_while_waiting killed_while_waiting

channels() { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; e2e_record NEWS; e2e_record ECHOS; }
record_of() { dd if=one.nme bs=11 skip="$1" count=1 status=none | tr -d '\0'; }

# The operator clears channel 2 of one.nme and presses F10: the update question waits for its answer.
clear_channel_2() {
  e2e_start_editor one.nme
  e2e_press Down
  e2e_press DC
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
}

# Another process takes one.nme's lock, first running the commands given, and keeps it until the file
# "release" appears (or the work directory goes, should the test fail first); its pid goes to HOLDER.
hold_the_lock() {
  flock one.nme sh -c "$1; touch held; until [ -e release ] || [ ! -e one.nme ]; do sleep 0.02; done" &
  HOLDER=$!
  until [ -e held ]; do sleep 0.02; done
}

# The operator clears channel 2 and confirms while another process holds the lock; that process writes
# "THEIRS" into channel $1 and, once TOLVEX waits for the lock, lets go of it.
waits_for_the_lock() {
  local channel="$1" closing="$2"
  channels > one.nme
  e2e_record THEIRS > theirs.rec
  clear_channel_2
  hold_the_lock "dd if=theirs.rec of=one.nme bs=11 seek=$channel conv=notrunc status=none"
  e2e_keys Y
  # TOLVEX says that it waits, and has written nothing.
  e2e_wait_for_text "Waiting up to 10 seconds for the lock of ONE.NME"
  local before=SYSOPS
  [ "$channel" == 2 ] && before=THEIRS
  e2e_expect_eq "channel 2 while the other holds the lock" "$before" "$(record_of 2)"
  touch release
  wait "$HOLDER"
  e2e_expect_eq "exit status" 0 "$(e2e_wait_for_exit 20)"
  e2e_wait_for_text "$closing"
  [[ "$(e2e_screen)" != *"Waiting up to"* ]] || e2e_fail "the word of the wait stayed after it"
  if [ "$channel" == 3 ]; then
    e2e_expect_eq "channel 2, the operator's" "" "$(record_of 2)"
    e2e_expect_eq "channel 3, the other's" THEIRS "$(record_of 3)"
  else
    e2e_expect_eq "channel 2, the other's" THEIRS "$(record_of 2)"
    e2e_wait_for_text 'tolvex: ONE.NME was changed by another program while it was open: channel 2 now'
    e2e_wait_for_text 'holds "THEIRS" (code 288, sharing violation); nothing was written'
  fi
}

# Two loops of flock(1) that hand the lock to each other without a pause, as two busy scripts would: the
# update waits in line for it with them and gets it.
passed_on() {
  channels > one.nme
  local loop
  for loop in 1 2; do
    (until [ -e stop ] || [ ! -e one.nme ]; do flock one.nme sh -c 'touch looping; sleep 0.1'; done) 2>/dev/null &
  done
  clear_channel_2
  until [ -e looping ]; do sleep 0.02; done
  e2e_keys Y
  e2e_wait_for_text "Files have been updated."
  touch stop
  wait
  e2e_expect_eq "exit status" 0 "$(e2e_wait_for_exit)"
  e2e_expect_eq "channel 2, the operator's" "" "$(record_of 2)"
}

# A holder that keeps the lock past the wait TOLVEX_LOCK_WAIT sets: the update gives up with nothing
# written, and says only what is known, that the lock was not free within that wait.
gives_up() {
  channels > one.nme
  local before
  before="$(od -An -tx1 one.nme)"
  hold_the_lock :
  E2E_ENV="TOLVEX_LOCK_WAIT=0.3" clear_channel_2
  e2e_keys Y
  e2e_wait_for_text "ECode error: 289, Element: 2"
  e2e_expect_eq "exit status" 0 "$(e2e_wait_for_exit)"
  e2e_wait_for_text "tolvex: ONE.NME's lock was not free within 0.3 seconds (code 289, lock violation"
  [[ "$(e2e_screen)" != *"Waiting up to"* ]] || e2e_fail "the word of the wait stayed after it"
  touch release
  wait "$HOLDER"
  e2e_expect_eq "the file as it was" "$before" "$(od -An -tx1 one.nme)"
}

# A termination signal while the update waits for the lock ends the wait and the run: TOLVEX dies of it with
# nothing written, and nothing of it is left waiting in the lock's queue.
term_while_waiting() {
  channels > one.nme
  local before
  before="$(od -An -tx1 one.nme)"
  hold_the_lock :
  E2E_EXACT=1 clear_channel_2
  e2e_keys Y
  e2e_wait_for_text "Waiting up to 10 seconds for the lock of ONE.NME"
  kill -TERM "$E2E_PID"
  e2e_expect_eq "the end" "signal 15" "$(e2e_wait_for_ending)"
  ! grep -Eq -- "-> FLOCK .*:$(stat -c %i one.nme) " /proc/locks || e2e_fail "a waiter stayed in the lock's queue"
  touch release
  wait "$HOLDER"
  e2e_expect_eq "the file as it was" "$before" "$(od -An -tx1 one.nme)"
}

# Killed outright while the update waits for the lock (SIGKILL, which nothing catches): the helper process
# that waits in the lock's queue on TOLVEX's behalf dies with it, so that nothing is left waiting there to
# take the lock later for nobody.
killed_while_waiting() {
  channels > one.nme
  local helper
  hold_the_lock :
  clear_channel_2
  e2e_keys Y
  e2e_wait_for_text "Waiting up to 10 seconds for the lock of ONE.NME"
  # The last of the pane's line of processes: TOLVEX's child while it waits.
  helper="$(e2e_program_pid)"
  [ -n "$helper" ] && [ "$helper" != "$E2E_PID" ] || e2e_fail "no helper process waits for TOLVEX"
  kill -KILL "$E2E_PID"
  e2e_wait_for_end "$helper" "after TOLVEX was killed"
  ! grep -Eq -- "-> FLOCK .*:$(stat -c %i one.nme) " /proc/locks || e2e_fail "a waiter stayed in the lock's queue"
  touch release
  wait "$HOLDER"
  flock -n one.nme true || e2e_fail "the lock was taken for nobody once the holder let go"
}

e2e_run
