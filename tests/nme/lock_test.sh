#!/usr/bin/env bash
# nme and other processes that keep to the lock flock(1) takes, as a sysop's script or the board software
# would: nme waits in the kernel's queue while another holds CHANNELS.NME's lock and then reads the file as
# the other left it, even while two holders pass the lock to each other; nme run by flock(1) runs under its
# lock; after a second it says whom it waits for; a holder that keeps the lock past the wait (--wait, or
# TOLVEX_LOCK_WAIT) makes nme give up with status 2 and write nothing, in words that say only what is known.
# Usage: lock_test.sh PATH-TO-NME
set -u
nme="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
{ record ""; record "GENERAL"; record "NEWS"; } > CHANNELS.NME
record "THEIRS" > theirs.rec

# Whether a process waits in the kernel's queue for FILE's lock: a "->" line of /proc/locks for its inode.
waited_for() {
  grep -Eq -- "-> FLOCK +ADVISORY +WRITE +[0-9]+ +[0-9a-f]+:[0-9a-f]+:$(stat -c %i "$1") " /proc/locks
}
# Until FILE exists; a holder's sign that it holds the lock.
until_there() {
  local waited=0
  until [ -e "$1" ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 1500 ] && { echo "FAIL: $1 never came"; exit 1; }
  done
}

# The holder writes channel 2 while it holds the lock, once nme waits for it in the queue (or has given up):
# had nme not waited, the holder's record would stand over nme's.
flock CHANNELS.NME sh -c "touch held
                          until grep -Eq -- '-> FLOCK .*:$(stat -c %i CHANNELS.NME) ' /proc/locks || [ -e ended ]; do
                            sleep 0.02; done; dd if=theirs.rec of=CHANNELS.NME bs=11 seek=2 conv=notrunc status=none" &
holder=$!
until_there held
"$nme" set CHANNELS.NME 2 JAZZ 2>err
check "waited in the queue: status" 0 $?
touch ended
wait "$holder"
check "waited: nothing said" "" "$(cat err)"
check "waited: nme's record written after the other's" JAZZ "$("$nme" get CHANNELS.NME 2)"

# Under flock(1) itself: nme runs under the lock it holds, as the manual page shows.
flock CHANNELS.NME "$nme" set CHANNELS.NME 1 INSIDE 2>err
check "under flock: status" 0 $?
check "under flock: nothing said" "" "$(cat err)"
check "under flock: written" INSIDE "$("$nme" get CHANNELS.NME 1)"
flock CHANNELS.NME sh -c "\"$nme\" get CHANNELS.NME 1 >/dev/null && \"$nme\" clear CHANNELS.NME 1"
check "under flock, in a script: status" 0 $?
check "under flock, in a script: written" "" "$("$nme" get CHANNELS.NME 1)"

# Two holders that hand the lock to each other without a pause, as two loops of flock(1) do: one that only
# tries the lock now and then almost never finds it free, one that waits in the queue gets it.
for loop in 1 2; do
  (until [ -e stop ]; do flock CHANNELS.NME sh -c 'touch looping; sleep 0.1'; done) &
done
until_there looping
for try in 1 2 3; do
  "$nme" set --wait=5 CHANNELS.NME 3 "PASSED$try" 2>err
  check "passed on ($try): status" 0 $?
  check "passed on ($try): written" "PASSED$try" "$("$nme" get CHANNELS.NME 3)"
done
touch stop
wait

# After a second nme says whom it waits for, once: the holder's process and command, from /proc/locks. The
# holder lets go once it has said so.
flock CHANNELS.NME sh -c 'touch held3; until grep -q waiting err3 2>/dev/null; do sleep 0.02; done' &
holder=$!
until_there held3
"$nme" set CHANNELS.NME 3 SOUL 2>err3
check "told: status" 0 $?
wait "$holder"
check "told: whom it waits for, and the wait, which is 10 seconds unless set" \
  "nme: CHANNELS.NME: waiting for its lock, held by process $holder (flock CHANNELS.NME sh -c touch held3; until grep -q waiting ...); giving up after 10 seconds" \
  "$(cat err3)"
check "told: written" SOUL "$("$nme" get CHANNELS.NME 3)"

# A setting that cannot be read is trouble for a command that writes, before anything is looked at; one that
# only reads does not look at it.
TOLVEX_LOCK_WAIT=5s "$nme" set CHANNELS.NME 2 ROCK 2>err
check "unreadable setting: status" 2 $?
check "unreadable setting: the trouble" \
  'nme: TOLVEX_LOCK_WAIT is "5s", not a number of seconds from 0 to 86400, such as 10 or 0.5' "$(cat err)"
check "unreadable setting: a reader" JAZZ "$(TOLVEX_LOCK_WAIT=5s "$nme" get CHANNELS.NME 2)"

# A holder that never lets go while nme waits: nme gives up at the end of its wait, all at once here. The
# words say what is known: the lock was not free within the wait, and who holds it now.
before="$(od -An -tx1 CHANNELS.NME)"
flock CHANNELS.NME sh -c 'touch held2; until [ -e release ]; do sleep 0.05; done' &
holder=$!
until_there held2
"$nme" set --wait=0.2 CHANNELS.NME 2 ROCK >out1 2>err1 &
one=$!
TOLVEX_LOCK_WAIT=0.2 "$nme" clear --dry-run CHANNELS.NME 1 >out2 2>err2 &
two=$!
TOLVEX_LOCK_WAIT=30 "$nme" set CHANNELS.NME 2 ROCK --wait=0.2 >out3 2>err3 &
three=$!
"$nme" set --wait=0 CHANNELS.NME 2 ROCK >out4 2>err4 &
four=$!
held_by="held by process $holder (flock CHANNELS.NME sh -c touch held2; until [ -e release ]; ...)"
wait "$one"
check "gave up (--wait): status" 2 $?
wait "$two"
check "gave up (the setting, a dry run): status" 2 $?
wait "$three"
check "gave up (--wait over the setting): status" 2 $?
for n in 1 2 3; do
  check "gave up ($n): the trouble" \
    "nme: CHANNELS.NME: its lock was not free within 0.2 seconds, $held_by; nothing was written" "$(cat err$n)"
  check "gave up ($n): nothing on standard output" "" "$(cat out$n)"
done
wait "$four"
check "--wait=0: status" 2 $?
check "--wait=0: at once, as flock -n does" "nme: CHANNELS.NME: its lock was not free, $held_by; nothing was written" \
  "$(cat err4)"
check "--wait=0: nothing waits in the queue after it" "" "$(waited_for CHANNELS.NME && echo waiting)"
touch release
wait "$holder"
check "gave up: the file as it was" "$before" "$(od -An -tx1 CHANNELS.NME)"

checks_finish
