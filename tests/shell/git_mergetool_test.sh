#!/usr/bin/env bash
# A conflict settled in tolvex through git mergetool, set up with the README's lines, in a pty (tmux): the
# merged file beside the other branch's in comparison mode, the other name copied across with Left, saved
# with F10 and Y, and git taking the file as settled. The list lies in a directory with a blank.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
shell_init "$@"
shell_git
command -v tmux >/dev/null || { echo "FAIL: tmux is needed (scripts/ensure-deps.sh --tests installs it)"; exit 1; }

readme="$SRC/README.md"
git init -q "my repo" && cd "my repo" || exit 1
eval "$(grep -m1 "merge=nme' >>.gitattributes" "$readme" | sed 's/ *#.*//')"
eval "$(grep -m1 "^git config merge.nme.driver" "$readme" | sed 's/ *#.*//')"
mapfile -t tool_lines < <(grep '^git config mergetool\.tolvex\.' "$readme" | sed 's/ *#.*//')
check "the README sets up the tool in two lines" 2 "${#tool_lines[@]}"
for line in "${tool_lines[@]}"; do eval "$line"; done
list="my lists/CHANNELS.NME"
mkdir "my lists"
cp "$SRC/examples/CHANNELS.NME" "$list"
git add . && git commit -qm "the list"
git checkout -qb jazz && nme set "$list" 3 JAZZ && git commit -qam "jazz"
git checkout -q main && nme set "$list" 3 ROCK && nme set "$list" 4 ROLL && git commit -qam "rock"
git merge -q jazz >/dev/null 2>&1
status() { git status --porcelain -z "$@" | tr '\0' '\n'; }
check "the merge conflicts" "UU $list" "$(status)"

# The README's mergetool line, as a sysop types it, in a terminal of 80 x 25.
command="$(grep -m1 '^git mergetool --tool=tolvex' "$readme" | sed -e 's/ *#.*//' -e "s#CHANNELS.NME#'$list'#")"
cat >"$WORK/run.sh" <<RUN
cd $(printf %q "$PWD") || exit 1
export TERM=tmux-256color LC_ALL=C.UTF-8
$command
echo "\$?" >"$WORK/status"
exec sleep 600
RUN
pane new-session -d -x 80 -y 25 "bash $WORK/run.sh"
screen() { pane capture-pane -p -t 0; }
styled() { pane capture-pane -p -e -t 0; }
wait_for() {  # wait_for TEXT: until the pane shows it (10 s at most)
  local waited=0
  until [[ "$(screen)" == *"$1"* ]]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && { echo "FAIL: \"$1\" never showed"; screen; exit 1; }
  done
}
press() {  # press KEY: and wait for the screen to answer it, the highlight's move too
  local before waited=0
  before="$(styled)"
  pane send-keys -t 0 "$1"
  while [ "$(styled)" == "$before" ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && { echo "FAIL: no answer to $1"; screen; exit 1; }
  done
}

# A git that asks before it starts the tool is answered. The editor's list shows once the loading pause is
# over; a key before it would only end the pause.
waited=0
until [[ "$(screen)" == *"ASSIGNED"* ]]; do
  [[ "$(screen)" == *"Hit return to start merge resolution tool"* ]] && pane send-keys -t 0 Enter
  sleep 0.02
  waited=$((waited + 1))
  [ "$waited" -ge 500 ] && { echo "FAIL: tolvex never showed the two sides"; screen; exit 1; }
done
row="$(screen | grep '║ *3:')"
check_has "channel 3 here and in the other branch" "ROCK" "$row"
check_has "channel 3 in the other branch" "JAZZ" "$row"
press Down
press Down
press Left
check "Left copies the other branch's name across" 2 "$(screen | grep '║ *3:' | grep -o JAZZ | wc -l)"
press F10
wait_for "OK to update files?"
pane send-keys -t 0 y
waited=0
until [ -s "$WORK/status" ]; do
  sleep 0.02
  waited=$((waited + 1))
  [ "$waited" -ge 500 ] && { echo "FAIL: git mergetool never ended"; screen; exit 1; }
done

check "git mergetool's status" 0 "$(cat "$WORK/status")"
check "the name saved" JAZZ "$(nme get "$list" 3)"
check "the merge's other name kept" ROLL "$(nme get "$list" 4)"
check "git takes the file as settled" "M  $list" "$(status --untracked-files=no)"
check "the tool's copies are gone" "" "$(status | grep -v '^M ' | grep -v '\.orig$')"
git commit -qm "channel 3 settled" && check "the merge is committed" "" "$(status --untracked-files=no)"

checks_finish
