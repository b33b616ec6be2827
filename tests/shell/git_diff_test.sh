#!/usr/bin/env bash
# nme as git's diff driver, set up with the README's two lines in a real repository: git diff, git log -p
# and git show show channel lines instead of "Binary files differ", for every case of .NME, from a
# subdirectory, in a directory with a blank in its name, and between two commits (both sides the
# temporary files git hands the driver).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
shell_init "$@"

shell_git

readme_git_line "attributes line" ">>.gitattributes" "echo '*.[Nn][Mm][Ee] diff=nme' >>.gitattributes"
attributes_line="$readme_line"
readme_git_line "config line" "^git config diff.nme.textconv" "git config diff.nme.textconv 'nme list --all'"
config_line="$readme_line"

git init -q repo && cd repo || exit 1
mkdir bbs hub "my lists"
cp "$SRC/examples/CHANNELS.NME" bbs/CHANNELS.NME
cp "$SRC/examples/OTHERBBS.NME" hub/other.nme
cp "$SRC/examples/CHANNELS.NME" "my lists/Channels.Nme"
git add . && git commit -qm "the lists as they came"

nme set bbs/CHANNELS.NME 12 JAZZ
check_has "without the driver: binary" "Binary files a/bbs/CHANNELS.NME and b/bbs/CHANNELS.NME differ" "$(git diff)"

eval "$attributes_line"
eval "$config_line"
git add .gitattributes && git commit -qm "channel lists diff as channel lines"

nme clear hub/other.nme 2
nme set "my lists/Channels.Nme" 121 ADDED
diff="$(git diff)"
check_lacks "git diff: nothing binary" "Binary files" "$diff"
check_has "git diff: the changed name" "$(printf -- '-12\tMUSIC\n+12\tJAZZ')" "$diff"
check_has "git diff: a lower-case .nme, the name cleared" "$(printf -- '-2\tSYSOPS\n+2\t\n')" "$diff"
check_has "git diff: a blank in the path, a mixed-case name, the file grown" \
  "$(printf -- '+120\t\n+121\tADDED')" "$diff"
check "git diff from a subdirectory: the same" "$diff" "$(cd hub && git diff)"
check_has "git diff --cached: the index against HEAD" "+12	JAZZ" "$(git add -A && git diff --cached)"

git commit -qm "jazz, and more"
log="$(git log -p)"
check_lacks "git log -p: nothing binary" "Binary files" "$log"
check_has "git log -p: the last commit" "$(printf -- '-12\tMUSIC\n+12\tJAZZ')" "$log"
check_has "git log -p: the files as they came" "$(printf -- '+0\t\n+1\tGENERAL\n+2\tSYSOPS')" "$log"
check_has "git show: the clearing" "$(printf -- '-2\tSYSOPS\n+2\t\n')" "$(git show HEAD -- hub)"
check_has "git diff between commits" "$(printf -- '+120\t\n+121\tADDED')" "$(git diff HEAD~2 HEAD)"

# A byte that no channel line shows (after the zero that ends channel 1's name): no lines, the file named
# by --stat, the bytes told apart without the driver.
printf 'X' | dd of=bbs/CHANNELS.NME bs=1 seek=$((11 + 9)) conv=notrunc 2>/dev/null
check "a change no line shows: no lines" "" "$(git diff)"
check_has "a change no line shows: --stat names the file" "bbs/CHANNELS.NME" "$(git diff --stat)"
check_has "a change no line shows: without the driver" "Binary files" "$(git diff --no-textconv)"
check "the driver's temporary files are gone" "" "$(ls -A "$TMPDIR")"

checks_finish
