# Another program writing the file while TOLVEX runs, as a real process that keeps to the lock flock(1)
# takes, as a sysop's script would: the update waits while the other holds the lock, then reads back what it
# is about to write. A change the other made to another channel is kept beside the operator's; one to the
# channel the operator changed stops the update with nothing written, and TOLVEX says so.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

e2e_section keeps_the_other_change waits_for_the_lock 3 "Files have been updated."
e2e_section stops_on_a_conflict waits_for_the_lock 2 "ECode error: 288, Element: 2"

channels() { e2e_record ""; e2e_record GENERAL; e2e_record SYSOPS; e2e_record NEWS; e2e_record ECHOS; }
record_of() { dd if=one.nme bs=11 skip="$1" count=1 status=none | tr -d '\0'; }

# The operator clears channel 2 and confirms while another process holds the lock; that process writes
# "THEIRS" into channel $1 and, once TOLVEX waits for the lock, lets go of it.
waits_for_the_lock() {
  local channel="$1" closing="$2"
  channels > one.nme
  e2e_record THEIRS > theirs.rec
  e2e_start_editor one.nme
  e2e_press Down
  e2e_press DC
  e2e_press F10
  e2e_wait_for_text "OK to update files? [Y/n]:"
  flock one.nme sh -c "dd if=theirs.rec of=one.nme bs=11 seek=$channel conv=notrunc status=none; touch held
                       until [ -e release ]; do sleep 0.02; done" &
  local holder=$!
  until [ -e held ]; do sleep 0.02; done
  e2e_keys Y
  # TOLVEX tries the lock again and again, sleeping between tries, and has written nothing. (Where the
  # kernel does not tell what a process waits in, a moment stands in for it.)
  local waited=0 wchan
  until wchan="$(cat "/proc/$E2E_PID/wchan" 2>/dev/null)"; [ "$wchan" == hrtimer_nanosleep ]; do
    if [ -z "$wchan" ] || [ "$wchan" == 0 ]; then
      sleep 1
      break
    fi
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 250 ] && e2e_fail "TOLVEX never waited for the lock"
  done
  local before=SYSOPS
  [ "$channel" == 2 ] && before=THEIRS
  e2e_expect_eq "channel 2 while the other holds the lock" "$before" "$(record_of 2)"
  touch release
  wait "$holder"
  e2e_expect_eq "exit status" 0 "$(e2e_wait_for_exit 20)"
  e2e_wait_for_text "$closing"
  if [ "$channel" == 3 ]; then
    e2e_expect_eq "channel 2, the operator's" "" "$(record_of 2)"
    e2e_expect_eq "channel 3, the other's" THEIRS "$(record_of 3)"
  else
    e2e_expect_eq "channel 2, the other's" THEIRS "$(record_of 2)"
    e2e_wait_for_text 'tolvex: ONE.NME was changed by another program while it was open: channel 2 now'
    e2e_wait_for_text 'holds "THEIRS" (code 288, sharing violation); nothing was written'
  fi
}

e2e_run
