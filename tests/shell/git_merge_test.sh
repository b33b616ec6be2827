#!/usr/bin/env bash
# nme as git's merge driver, set up with the README's lines, in real repositories: two branches that
# changed different channels merge with both changes (merge, cherry-pick, rebase), the same channel changed
# differently conflicts with git's status, the file's records and nme's words; and the README's hub and
# two boards, one in a path with a blank, pushing and pulling through the drivers, from a subdirectory too,
# a conflict settled as the README says.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
shell_init "$@"
shell_git

readme="$SRC/README.md"
readme_git_line "attributes line" "merge=nme' >>.gitattributes" "echo '*.[Nn][Mm][Ee] merge=nme' >>.gitattributes"
attributes_line="$readme_line"
readme_git_line "config line" "^git config merge.nme.driver" "git config merge.nme.driver 'nme merge %A %O %B'"
config_line="$readme_line"
readme_git_line "mergetool line" "^git config mergetool.tolvex.cmd" \
  "git config mergetool.tolvex.cmd 'cd \"\$(dirname \"\$MERGED\")\" && tolvex \"\$(basename \"\$MERGED\")\" \"\$(basename \"\$REMOTE\")\"'"
readme_git_line "mergetool's status line" "^git config mergetool.tolvex.trustExitCode" \
  "git config mergetool.tolvex.trustExitCode false"

name() { nme get "$1" "$2"; }
# What a command says on both streams, and its status in $status.
said() {
  said_text="$("$@" 2>&1)"
  status=$?
}

# --- Two branches in one repository. ---
git init -q repo && cd repo || exit 1
eval "$(grep -m1 ">>.gitattributes" "$readme" | sed 's/ *#.*//')"  # the diff driver's line
eval "$attributes_line"
eval "$config_line"
mkdir "my lists"
cp "$SRC/examples/CHANNELS.NME" CHANNELS.NME
cp "$SRC/examples/CHANNELS.NME" "my lists/Channels.Nme"
git add . && git commit -qm "the lists as they came"

git checkout -qb jazz
nme set CHANNELS.NME 3 JAZZ && nme set "my lists/Channels.Nme" 121 ADDED && git commit -qam "jazz"
git checkout -q main
git checkout -qb blues
nme set CHANNELS.NME 100 BLUES && nme clear "my lists/Channels.Nme" 2 && git commit -qam "blues"
said git merge -q jazz
check "different channels: git merge's status" 0 "$status"
check "different channels: git merge says nothing of nme" "" "$(grep '^nme' <<<"$said_text")"
check "different channels: one side's channel" JAZZ "$(name CHANNELS.NME 3)"
check "different channels: the other side's channel" BLUES "$(name CHANNELS.NME 100)"
check "different channels: the file in a directory with a blank, one side" ADDED "$(name "my lists/Channels.Nme" 121)"
check "different channels: the file in a directory with a blank, the other" "" "$(name "my lists/Channels.Nme" 2)"
check "different channels: nothing left unmerged" "" "$(git status --porcelain)"
check "different channels: the other bytes as they were" "$(nme list --all "$SRC/examples/CHANNELS.NME" |
  sed -e 's/^3\t.*/3\tJAZZ/' -e 's/^100\t.*/100\tBLUES/')" "$(nme list --all CHANNELS.NME)"

# cherry-pick and rebase take the same driver.
git checkout -q main
git checkout -qb sports
nme set CHANNELS.NME 5 SPORTS && git commit -qam "sports"
git checkout -q blues
said git cherry-pick sports
check "cherry-pick: its status" 0 "$status"
check "cherry-pick: its channel, and the branch's" "SPORTS BLUES" "$(name CHANNELS.NME 5) $(name CHANNELS.NME 100)"
git checkout -q sports
said git rebase -q jazz
check "rebase: its status" 0 "$status"
check "rebase: both channels" "SPORTS JAZZ" "$(name CHANNELS.NME 5) $(name CHANNELS.NME 3)"

# The same channel changed differently: a conflict that keeps this branch's name and merges the rest.
git checkout -q main
git checkout -qb rock
nme set CHANNELS.NME 3 ROCK && nme set CHANNELS.NME 4 ROLL && git commit -qam "rock"
said git merge jazz
check "the same channel: git merge's status" 1 "$status"
check_has "the same channel: nme names it with its three names" \
  'nme: channel 3: changed on both sides: "ROCK" here, "JAZZ" in the other, "NEWS" in the base' "$said_text"
check_has "the same channel: git says it conflicts" "CONFLICT (content): Merge conflict in CHANNELS.NME" "$said_text"
check "the same channel: git status shows it unmerged" "UU CHANNELS.NME" "$(git status --porcelain -- CHANNELS.NME)"
check "the same channel: the file keeps this branch's name" ROCK "$(name CHANNELS.NME 3)"
check "the same channel: the rest is merged" "ROLL ADDED" "$(name CHANNELS.NME 4) $(name "my lists/Channels.Nme" 121)"
git show :3:CHANNELS.NME | nme copy - CHANNELS.NME 3
git add CHANNELS.NME && git commit -qm "channel 3 settled"
check "settled: the other branch's name" JAZZ "$(name CHANNELS.NME 3)"
check "settled: nothing left unmerged" "" "$(git status --porcelain)"
check "the driver leaves no file of its own behind" "" "$(git ls-files --others)$(ls -A "$TMPDIR")"
cd "$WORK" || exit 1

# --- The README's hub and two boards. ---
mkdir -p srv "board one" "board two"
cp "$SRC/examples/CHANNELS.NME" "board one/CHANNELS.NME"
# Each block as the README has it, at a board: its /srv/ and /bbs/ are ours, the board's with a blank.
at_board() {  # at_board BOARD FIRST-LINE
  local block
  block="$(readme_block "$2")"
  [ -n "$block" ] || { echo "FAIL: no block in the README begins with: $2"; exit 1; }
  block="$(sed -e "s#/srv/#'$WORK/srv/'#g" -e "s#/bbs/#'$WORK/$1/'#g" <<<"$block")"
  (eval "$block")
}
at_board "board one" "git init --bare /srv/channels.git" || echo "FAIL: the hub's repository"
for board in "board one" "board two"; do
  at_board "$board" "git clone -q /srv/channels.git /bbs/net && cd /bbs/net" 2>/dev/null || echo "FAIL: $board's clone"
done
at_board "board one" "cd /bbs/net && cp /bbs/CHANNELS.NME ." || echo "FAIL: the first board's list"
one="$WORK/board one/net" two="$WORK/board two/net"
(cd "$two" && git pull -q) || echo "FAIL: the other board takes the list"
check "the second board has the list" "$(cat "$SRC/examples/CHANNELS.NME" | od -An -tx1)" \
  "$(od -An -tx1 "$two/CHANNELS.NME")"

# Both boards change the list; the second pulls and pushes from a subdirectory of its clone.
at_board "board one" "cd /bbs/net && nme set CHANNELS.NME 12 JAZZ" || echo "FAIL: the first board's day"
(cd "$two" && nme set CHANNELS.NME 100 BLUES && git commit -qam "channel 100 is BLUES") || echo "FAIL: board two"
mkdir "$two/notes"
said eval 'cd "$two/notes" && git pull -q && git push -q'
check "a pull from a subdirectory merges by channel" 0 "$status"
(cd "$one" && git pull -q) || echo "FAIL: the first board pulls"
for board in "$one" "$two"; do
  check "both changes at ${board#"$WORK/"}" "JAZZ BLUES" "$(name "$board/CHANNELS.NME" 12) $(name "$board/CHANNELS.NME" 100)"
done

# Both boards name channel 3, differently: the pull conflicts as the README shows, and is settled as it says.
(cd "$one" && nme set CHANNELS.NME 3 JAZZ && nme set CHANNELS.NME 7 SEVEN && git commit -qam "3 and 7" &&
  git push -q) || echo "FAIL: the first board's change"
(cd "$two" && nme set CHANNELS.NME 3 BLUES && git commit -qam "3") || echo "FAIL: the second board's change"
said eval 'cd "$two" && git pull -q'
check "the conflicting pull's status" 1 "$status"
shown="$(sed -n '/^```text$/,/^```$/p' "$readme" | grep '^nme: channel 3\|^nme: 1 conflict\|^Auto-merging\|^CONFLICT\|^Automatic')"
check "the conflict as the README shows it" "$shown" "$(sed 's/"BLUES" here, "JAZZ" in the other/"JAZZ" here, "BLUES" in the other/' <<<"$said_text" |
  grep -Fx -f <(printf '%s\n' "$shown"))"
check "the conflict: git status" "UU CHANNELS.NME" "$(cd "$two" && git status --porcelain)"
check "the conflict: the rest merged" "BLUES SEVEN" "$(name "$two/CHANNELS.NME" 3) $(name "$two/CHANNELS.NME" 7)"
at_board "board two" "cd /bbs/net && git show :3:CHANNELS.NME | nme copy - CHANNELS.NME 3" || echo "FAIL: settling"
(cd "$one" && git pull -q) || echo "FAIL: the first board pulls the settled list"
for board in "$one" "$two"; do
  check "settled at ${board#"$WORK/"}" "JAZZ SEVEN JAZZ BLUES" \
    "$(for c in 3 7 12 100; do name "$board/CHANNELS.NME" "$c"; done | tr '\n' ' ' | sed 's/ $//')"
  check "nothing left over at ${board#"$WORK/"}" "" "$(cd "$board" && git status --porcelain)"
done
check "the lists are one" "$(od -An -tx1 "$one/CHANNELS.NME")" "$(od -An -tx1 "$two/CHANNELS.NME")"

checks_finish
