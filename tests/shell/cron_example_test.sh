#!/usr/bin/env bash
# The README's nightly cron check, run as cron runs it (by sh, with the crontab's PATH) on files of our own,
# with a stub `mail`: mail only when the lists differ or the check fails, the failure's words in the body,
# and no temporary file left behind.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
shell_init "$@"

readme="$SRC/README.md"
path_line="$(grep -m1 '^PATH=' "$readme")"
cron_line="$(grep -m1 '^15 3 \* \* \*' "$readme")"
check "the README has the crontab's PATH line" "PATH=/usr/local/bin:/usr/bin:/bin" "$path_line"
[ -n "$cron_line" ] || { echo "FAIL: no cron line in the README"; exit 1; }
manual="$(sed 's/\\-/-/g' "$SRC/docs/nme.1")"
check "nme.1 has the README's PATH line" "$path_line" "$(grep -m1 '^PATH=' <<<"$manual")"
check "nme.1 has the README's cron line" "$cron_line" "$(grep -m1 '^15 3 \* \* \*' <<<"$manual")"
# The command is what follows the five time fields; the two lists move into our directory.
command="$(printf '%s\n' "$cron_line" | sed -e 's/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* *//' \
  -e "s#/bbs/#$WORK/bbs/#g" -e "s#/hub/#$WORK/hub/#g")"

mkdir bin bbs hub private
ln -s "$NME" bin/nme
cat >bin/mail <<'STUB'
#!/bin/sh
# Records each mail: its arguments, then its body.
{ echo "ARGS: $*"; cat; echo "END"; } >>"$MAILBOX"
STUB
chmod +x bin/mail

{ record ""; record "GENERAL"; record "NEWS"; } >bbs/CHANNELS.NME

# run_cron HUB-SETUP TMPDIR: the hub's list as the setup leaves it, then the cron command as cron runs it.
run_cron() {
  rm -f hub/CHANNELS.NME mailbox
  eval "$1"
  : >mailbox
  env -i HOME="$WORK" MAILBOX="$WORK/mailbox" TMPDIR="$2" \
    PATH="$WORK/bin:${path_line#PATH=}" sh -c "$command" </dev/null >cron.out 2>&1
}

# what, the hub's list, TMPDIR, the mailbox afterwards
same_list='{ record ""; record "GENERAL"; record "NEWS"; } >hub/CHANNELS.NME'
other_list='{ record ""; record "GENERAL"; record "News"; record "LATE"; } >hub/CHANNELS.NME'
cases=(
  "the same lists|$same_list|$WORK/private|"
  "lists that differ|$other_list|$WORK/private|ARGS: -s channels: status 1 sysop
2	NEWS	News
3		LATE
END"
  "a check that fails|:|$WORK/private|ARGS: -s channels: status 2 sysop
nme: $WORK/hub/CHANNELS.NME: does not exist
END"
  "no temporary file to be had|$other_list|$WORK/no-such-directory|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r what setup tmpdir mail <<<"$row"
  mail="${row#*|*|*|}"
  run_cron "$setup" "$tmpdir"
  check "$what: the mail" "$mail" "$(cat mailbox)"
  check "$what: no temporary file left" "" "$(ls -A private)"
done
# Without a temporary file the check does not run: cron mails what mktemp said, never an empty body.
check_has "no temporary file: mktemp's words for cron to mail" "mktemp" "$(cat cron.out)"

checks_finish
