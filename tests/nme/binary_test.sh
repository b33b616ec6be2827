#!/usr/bin/env bash
# The real nme binary: its wiring to the host, the standard streams and the exit statuses; and a write past
# `ulimit -f`, which must fail with an error (SIGXFSZ ignored) and leave the file as it was.
# Usage: binary_test.sh PATH-TO-NME
set -u
nme="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

{ record ""; record "GENERAL"; record "NEWS"; } > channels.nme
{ record ""; record "GENERAL"; record "News"; record "LATE"; } > OTHER.NME

check "version" "nme 1.0.0" "$("$nme" --version)"
"$nme" >out 2>err; check "no arguments: status" 2 $?
check "no arguments: usage on standard output" "usage: nme COMMAND ARGUMENTS [OPTIONS]" "$(head -n 1 out)"
check "no arguments: nothing on standard error" "" "$(cat err)"
"$nme" --help >/dev/null; check "help: status" 0 $?
"$nme" frob 2>err; check "misuse: status" 2 $?
check "misuse: one line" 1 "$(wc -l <err)"

check "list" "$(printf '1\tGENERAL\n2\tNEWS')" "$("$nme" list CHANNELS.NME)"
"$nme" diff channels.nme other.nme >out; check "diff: status when they differ" 1 $?
check "diff: lines" "$(printf '2\tNEWS\tNews\n3\t\tLATE')" "$(cat out)"
"$nme" diff -q channels.nme channels.nme; check "diff: status when the same" 0 $?
"$nme" diff channels.nme missing.nme 2>err; check "diff: status on trouble" 2 $?
check "diff: the trouble" "nme: missing.nme: does not exist" "$(cat err)"
"$nme" find channels.nme sport; check "find: status when none" 1 $?

# Standard input: "-", /dev/stdin and a pipe under a name, read whole as they come.
check "stdin: a pipe as -" "$(printf '1\tGENERAL\n2\tNEWS')" "$(cat channels.nme | "$nme" list -)"
check "stdin: a pipe as /dev/stdin" "$(printf '1\tGENERAL\n2\tNEWS')" "$(cat channels.nme | "$nme" list /dev/stdin)"
check "stdin: a file as /dev/stdin" "$(printf '1\tGENERAL\n2\tNEWS')" "$("$nme" list /dev/stdin <channels.nme)"
check "stdin: process substitution" "$(printf '2\tNEWS\tNews\n3\t\tLATE')" "$("$nme" diff <(cat channels.nme) other.nme)"
cat channels.nme | "$nme" diff -q - channels.nme; check "stdin: diff against itself" 0 $?
cat channels.nme | "$nme" set - 1 X 2>err; check "stdin: never written: status" 2 $?
check "stdin: never written" 'nme: set: "-" stands for standard input, which cannot be written; name the file to write' "$(cat err)"
# The list applied back writes nothing: not even the time stamp moves.
stamp="$(stat -c %y channels.nme)"
"$nme" list channels.nme | "$nme" apply channels.nme; check "list | apply: status" 0 $?
check "list | apply: the file untouched" "$stamp" "$(stat -c %y channels.nme)"
printf '2\tJAZZ\n' | "$nme" apply channels.nme --dry-run >out; check "apply --dry-run" "$(printf '2\tNEWS\tJAZZ')" "$(cat out)"
# A standard output that takes nothing is trouble, with its reason.
"$nme" list channels.nme >/dev/full 2>err; check "full output: status" 2 $?
check "full output: the reason" "nme: the output cannot be written: the disk is full" "$(cat err)"

# Started without a standard stream: nme keeps /dev/null under its number, so that no file it opens takes
# it and what nme says never goes into that file, and fails as cat and cmp do where it uses the missing one.
before="$(od -An -tx1 channels.nme)"
"$nme" clear channels.nme 1-2 --dry-run >&- 2>&-; check "closed streams: status" 2 $?
check "closed streams: the file as it was" "$before" "$(od -An -tx1 channels.nme)"
"$nme" list channels.nme >&- 2>err; check "closed output: status" 2 $?
check "closed output: the reason" "nme: the output cannot be written: it is closed" "$(cat err)"
"$nme" diff - channels.nme <&- >out 2>err; check "closed input: status" 2 $?
check "closed input: no channel taken as differing" "" "$(cat out)"
check "closed input: the reason" "nme: standard input: cannot be read: it is closed" "$(cat err)"
"$nme" list channels.nme 2>&- >out; check "closed error, nothing to say: status" 0 $?
check "closed error, nothing to say: the list" "$(printf '1\tGENERAL\n2\tNEWS')" "$(cat out)"
cp channels.nme scratch.nme
"$nme" set scratch.nme 2 JAZZ <&- >&- 2>&-; check "all closed, nothing to say: status" 0 $?
check "all closed, nothing to say: the record" "JAZZ" "$("$nme" get scratch.nme 2)"
check "all closed, nothing to say: the length" 33 "$(wc -c <scratch.nme)"

"$nme" set channels.nme 2 Zürich; check "set: status" 0 $?
check "set: the name back" "Zürich" "$("$nme" get channels.nme 2)"
check "set: the record" "5a 81 72 69 63 68 00 00 00 00 00" "$(od -An -tx1 -j22 -N11 channels.nme | xargs)"
check "set: the length" 33 "$(wc -c <channels.nme)"
"$nme" copy --backup other.nme channels.nme --differing; check "copy: status" 0 $?
"$nme" diff -q channels.nme other.nme; check "copy: the same afterwards" 0 $?
check "copy: the backup" 33 "$(wc -c <channels.nme.BAK)"
# A download that failed gives an empty pipe: nothing to copy, and the target kept whole.
before="$(od -An -tx1 channels.nme)"
false | "$nme" copy --differing - channels.nme 2>err; check "copy from an empty pipe: status" 2 $?
check "copy from an empty pipe: the trouble" "nme: standard input: holds no channel record; nothing was written" "$(cat err)"
check "copy from an empty pipe: the file as it was" "$before" "$(od -An -tx1 channels.nme)"

before="$(od -An -tx1 channels.nme)"
(ulimit -f 8 && "$nme" set channels.nme 6144 LAST) 2>err
check "beyond ulimit -f: status" 2 $?
check "beyond ulimit -f: the trouble" \
  "nme: channels.nme: channel 6144 cannot be written: the file would grow beyond the size allowed (ulimit -f); nothing of it was written" \
  "$(cat err)"
check "beyond ulimit -f: the file as it was" "$before" "$(od -An -tx1 channels.nme)"

chmod a-w OTHER.NME
"$nme" clear other.nme 3 2>err; check "read-only: status" 2 $?
check "read-only: the trouble" "nme: other.nme: cannot be written: it is read-only" "$(cat err)"

checks_finish
