#!/usr/bin/env bash
# nme edit as a sysop's shell runs it: the real binary and a real editor script. SIGTERM or SIGHUP while the
# editor is open, and SIGINT while nme asks what now, end the run by that signal, write nothing and leave
# no private copy; SIGINT from the terminal while the editor is open is the editor's; SIGINT after the
# editor has ended, while nme waits for the file's lock, ends the run with nothing written and the edited
# list kept.
# Usage: edit_signals_test.sh PATH-TO-NME
set -u
nme="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
mkdir tmp
export TMPDIR="$work/tmp" DIR="$work"
# Waits for a file to exist, or for something in it.
wait_for() {  # wait_for FILE [TEXT]
  for _ in $(seq 400); do
    if [ -e "$1" ] && { [ $# -lt 2 ] || grep -q "$2" "$1"; }; then return 0; fi
    sleep 0.05
  done
  echo "FAIL: waited in vain for $1 ${2:-}"
  FAILURES=$((FAILURES + 1))
  return 1
}

{ record ""; record "GENERAL"; record "NEWS"; } >CH.NME
before="$(od -An -tx1 CH.NME)"

# An editor that changes the list, tells where it is and who it is, and then waits to be ended.
cat >waits.sh <<'EOF'
#!/bin/sh
sed -i 's/NEWS/JAZZ/' "$1"
echo $$ >"$DIR/editor.pid"
echo "$1" >"$DIR/edited"
exec sleep 30
EOF
chmod +x waits.sh
for signal in TERM HUP; do
  rm -f edited editor.pid
  VISUAL="$work/waits.sh" "$nme" edit CH.NME 2>err &
  pid=$!
  wait_for edited
  check "$signal while the editor is open: the copy is private" 600 "$(stat -c %a "$(cat edited)")"
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  check "$signal while the editor is open: status" $((128 + $(kill -l "$signal"))) "$status"
  check "$signal while the editor is open: nothing written" "$before" "$(od -An -tx1 CH.NME)"
  check "$signal while the editor is open: no copy left" "" "$(ls tmp)"
  kill -0 "$(cat editor.pid)" 2>/dev/null
  check "$signal while the editor is open: the editor was ended too" 1 $?
done

# With job control, as at a terminal: SIGINT and the other signals reach the whole job.
set -m

# SIGINT while the question waits for an answer.
cat >bad.sh <<'EOF'
#!/bin/sh
printf 'x\tBAD\n' >>"$1"
EOF
chmod +x bad.sh
mkfifo answers
exec 3<>answers  # a standard input that is open and says nothing
VISUAL="$work/bad.sh" "$nme" edit CH.NME <answers 2>err &
pid=$!
wait_for err "edit the list again"
kill -INT "$pid"
wait "$pid"
check "SIGINT at the question: status" 130 $?
check "SIGINT at the question: nothing written" "$before" "$(od -An -tx1 CH.NME)"
check "SIGINT at the question: no copy left" "" "$(ls tmp)"
exec 3>&-

# SIGINT to the job while the editor is open: the editor takes it and goes on; nme waits for it.
cat >keeps.sh <<'EOF'
#!/bin/sh
trap 'echo got >"$DIR/interrupted"' INT
sed -i 's/NEWS/JAZZ/' "$1"
echo "$1" >"$DIR/edited"
while [ ! -e "$DIR/interrupted" ]; do sleep 0.05; done
exit 0
EOF
chmod +x keeps.sh
rm -f edited
VISUAL="$work/keeps.sh" "$nme" edit CH.NME 2>err &
pid=$!
wait_for edited
kill -INT -- -"$pid"
wait "$pid"
check "SIGINT to the job: status" 0 $?
check "SIGINT to the job: the edit written" "JAZZ" "$("$nme" get CH.NME 2)"
check "SIGINT to the job: no copy left" "" "$(ls tmp)"

# SIGINT once the editor has ended well, while nme waits for a lock that another program holds: the signal
# acts at once, and nothing is written, even when the lock is given right after.
{ record ""; record "GENERAL"; record "NEWS"; } >CH.NME
cat >ends.sh <<'EOF'
#!/bin/sh
sed -i 's/NEWS/JAZZ/' "$1"
echo "$1" >"$DIR/edited"
until [ -e "$DIR/finish" ]; do sleep 0.05; done
exit 0
EOF
chmod +x ends.sh
rm -f edited
VISUAL="$work/ends.sh" "$nme" edit CH.NME 2>err &
pid=$!
wait_for edited
# Taken while the editor is open, when nme has let go of the file.
flock CH.NME sh -c 'touch held; until [ -e release ]; do sleep 0.05; done' &
holder=$!
wait_for held
touch finish
# Waits until nme waits with the file open again: the editor is over, and nme is at the lock.
waits_with_open "$pid" CH.NME
kill -INT "$pid"
touch release
wait "$pid"
check "SIGINT at the lock: status" 130 $?
wait "$holder"
check "SIGINT at the lock: nothing written" "$before" "$(od -An -tx1 CH.NME)"
check "SIGINT at the lock: nothing said" "" "$(cat err)"
check "SIGINT at the lock: the edit kept" "JAZZ" "$(grep -ho JAZZ tmp/*)"
set +m

checks_finish
