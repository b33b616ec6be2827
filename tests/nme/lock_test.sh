#!/usr/bin/env bash
# nme and another process that keeps to the lock flock(1) takes, as a sysop's script or the board software
# would: nme waits while the other holds CHANNELS.NME's lock and then reads the file as the other left it;
# nme run by flock(1) runs under its lock; a holder that keeps it past the 10 seconds makes nme give up with
# status 2 and write nothing, a dry run too.
# Usage: lock_test.sh PATH-TO-NME
set -u
nme="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
{ record ""; record "GENERAL"; record "NEWS"; } > CHANNELS.NME
record "THEIRS" > theirs.rec

# The holder writes channel 2 while it holds the lock, once nme waits for it (or has ended, had it not
# waited): had nme not waited, the holder's record would stand over nme's.
flock CHANNELS.NME sh -c 'touch held; until [ -e go ]; do sleep 0.02; done
                          dd if=theirs.rec of=CHANNELS.NME bs=11 seek=2 conv=notrunc status=none' &
holder=$!
until [ -e held ]; do sleep 0.02; done
"$nme" set CHANNELS.NME 2 JAZZ 2>err &
writer=$!
waits_with_open "$writer" CHANNELS.NME
touch go
wait "$writer"
check "waited: status" 0 $?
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

before="$(od -An -tx1 CHANNELS.NME)"
flock CHANNELS.NME sh -c 'touch held2; until [ -e release ]; do sleep 0.05; done' &
holder=$!
until [ -e held2 ]; do sleep 0.02; done
# Both at once, so that the test waits the 10 seconds once.
"$nme" set CHANNELS.NME 2 ROCK >out1 2>err1 &
writer=$!
"$nme" clear --dry-run CHANNELS.NME 1 >out2 2>err2 &
dry=$!
wait "$writer"
check "gave up: status" 2 $?
wait "$dry"
check "gave up: the dry run's status" 2 $?
for n in 1 2; do
  check "gave up ($n): the trouble" \
    "nme: CHANNELS.NME: is locked by another program, which did not let go of it within 10 seconds; nothing was written" \
    "$(cat err$n)"
  check "gave up ($n): nothing on standard output" "" "$(cat out$n)"
done
touch release
wait "$holder"
check "gave up: the file as it was" "$before" "$(od -An -tx1 CHANNELS.NME)"

checks_finish
