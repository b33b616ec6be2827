#!/usr/bin/env bash
# The bash completions of both programs, driven through bash itself: the scripts sourced, the words of a
# command line handed over as bash hands them (COMP_WORDS split at blanks and at "="), COMPREPLY read back.
# nme's commands, their options and which operands are files are held to `nme --help` and to what nme's
# own parser takes, so that the completion cannot drift from the program.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
shell_init "$@"

mkdir bin "my lists"
ln -s "$NME" bin/nme
ln -s "$TOLVEX" bin/tolvex
export PATH="$WORK/bin:$PATH"
: >x.nme
: >"my lists/Channels.Nme"
: >a=b.nme
: >-odd.nme
: >ab:c.nme

source "$SRC/completions/tolvex.bash"
check "nme is completed by its function" "complete -F _nme nme" "$(complete -p nme)"
check "tolvex is completed by its function" "complete -F _tolvex tolvex" "$(complete -p tolvex)"

# offered LINE: what the completion offers with the cursor at the end of LINE, sorted, one a line. The
# words are split as bash splits them: at blanks outside quotes and not escaped, and at "=" and ":", each of
# which is a word of its own.
offered() {
  local line=$1 word="" quote="" c i
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ -n $quote ]]; then
      word+=$c
      [[ $c == "$quote" ]] && quote=""
    elif [[ $c == "\\" ]]; then
      word+=$c${line:i+1:1}
      i=$((i + 1))
    elif [[ $c == "'" || $c == '"' ]]; then
      word+=$c
      quote=$c
    elif [[ $c == " " ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=""
    elif [[ $c == [=:] ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      COMP_WORDS+=("$c")
      word=""
    else
      word+=$c
    fi
  done
  [[ -n $word || $line == *" " ]] && COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\).*/\1/')
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
lines() { printf '%s\n' "$@" | LC_ALL=C sort; }
files_here="$(lines -odd.nme a=b.nme ab:c.nme bin "my lists" x.nme)"

# --- What nme says of itself. ---
help="$("$NME" --help)"
mapfile -t commands < <(sed -n 's/^  nme \([a-z][a-z]*\).*/\1/p' <<<"$help" | awk '!seen[$0]++')
check_has "nme --help names list" "list" "${commands[*]}"
# The options: every spelling the usage names, in its option lines ("  -n, --dry-run    ...") and in its
# synopses ("[--json | -q]", "[--backup[=force]]"); one that takes a value up to its "=" ("--wait=").
mapfile -t spellings < <(grep -oE -- "(^|[ [|,])--?[a-z][a-z-]*(=[a-z]*)?|^  --( |$)" <<<"$help" |
  sed 's/^[ [|,]*//; s/ *$//' | LC_ALL=C sort -u)
check_has "nme --help names --dry-run" "--dry-run" "${spellings[*]}"
# The left columns of the option lines, the spellings of one option each: "-n --dry-run".
option_columns="$(grep '^  -' <<<"$help" | sed 's/^  //; s/  .*//; s/,//g')"
general="$(lines -h --help --version)"
# The other spelling of an option that has two ("-n" and "--dry-run").
twin() { awk -v o="$1" 'NF == 2 && $1 == o { print $2 } NF == 2 && $2 == o { print $1 }' <<<"$option_columns"; }
# Whether nme's parser takes the option with the command: it refuses one that the command does not take in
# those words ("set takes no --all").
takes() {
  local said other
  said="$("$NME" "$1" "$2" 2>&1 >/dev/null)"
  other="$(twin "$2")"
  # An option that takes a value is named without it ("takes no --wait").
  ! grep -Eq -- "takes no (${2%=}${other:+|$other})( |\$)" <<<"$said"
}

# --- The commands. ---
check "nme: its commands" "$(lines "${commands[@]}")" "$(offered "nme ")"
check "nme c: the commands so begun" "$(printf '%s\n' "${commands[@]}" | grep '^c' | LC_ALL=C sort)" \
  "$(offered "nme c")"
check "nme -: the options before a command" "$general" "$(offered "nme -")"
# The completion's own tables have a row for each command and no other, and name them all when nme
# cannot be asked.
check "the commands of the options table" "$(lines "${commands[@]}")" "$(lines "${!_nme_command_options[@]}")"
check "the commands of the operands table" "$(lines "${commands[@]}")" "$(lines "${!_nme_operand_kinds[@]}")"
check "the commands when nme cannot be asked" "$(lines "${commands[@]}")" \
  "$(_nme_commands "$WORK/no-such-nme" | LC_ALL=C sort)"

# --- Each command's options, as its parser takes them; together, the options nme --help names. ---
every_option="$general"$'\n'--
for command in "${commands[@]}"; do
  taken=()
  for spelling in "${spellings[@]}"; do
    case "$spelling" in -h | --help | --version | --) continue ;; esac
    takes "$command" "$spelling" && taken+=("$spelling")
  done
  expected="$(lines "${taken[@]}" -- | LC_ALL=C sort -u)"
  check "nme $command -: the options nme $command takes" "$expected" "$(offered "nme $command -")"
  every_option+=$'\n'"$(offered "nme $command -")"
done
check "the options completed are those nme --help names" "$(lines "${spellings[@]}" -- | LC_ALL=C sort -u)" \
  "$(LC_ALL=C sort -u <<<"$every_option")"

# --- Which operands are file names: as the first synopsis line of each command names them. Past the
# last one nothing is offered, unless it repeats (N...). ---
for command in "${commands[@]}"; do
  synopsis="$(grep -m1 "^  nme $command\( \|$\)" <<<"$help")"
  read -ra words <<<"${synopsis#  nme "$command"}"
  line="nme $command"
  repeated=""
  for word in "${words[@]}"; do
    word="${word#[}"
    word="${word%]}"
    [[ $word =~ ^[A-Z][A-Z0-9]*(\.\.\.)?$ ]] || break
    case "${word%...}" in
      FILE | FILE1 | FILE2 | FROM | TO | LIST | BASE | OTHER) expected="$files_here" ;;
      *) expected="" ;;
    esac
    check "$line <$word>: $([ -n "$expected" ] && echo "file names" || echo "nothing")" \
      "$expected" "$(offered "$line ")"
    [ -n "$expected" ] && line+=" x.nme" || line+=" 1"
    [[ $word == *... ]] && repeated=$expected || repeated=""
  done
  check "$line, past the last operand: $([ -n "$repeated" ] && echo "file names" || echo "nothing")" \
    "$repeated" "$(offered "$line ")"
done

# --- File names as bash hands them, and options among the operands. ---
check "a directory with a blank" "my lists" "$(offered "nme list my")"
check "a file in it, the blank escaped" "my lists/Channels.Nme" "$(offered "nme list my\\ lists/C")"
check "a file in it, the name quoted" "my lists/Channels.Nme" "$(offered "nme list 'my lists/C")"
check "a name with \"=\": what follows it" "b.nme" "$(offered "nme diff x.nme a=")"
check "a name with \":\": what follows it" "c.nme" "$(offered "nme diff x.nme ab:")"
check "an option after the operands" "--all" "$(offered "nme list x.nme --a")"
check "after --: a file that begins with -" "-odd.nme" "$(offered "nme list -- -")"
check "after --: no options, only the NAME" "" "$(offered "nme set -- x.nme 1 -")"
check "--backup=: the values" "$(lines force numbered)" "$(offered "nme set x.nme --backup=")"
check "--backup=f: the value" "force" "$(offered "nme set x.nme --backup=f")"
check "--base: a file name" "$files_here" "$(offered "nme apply --base ")"
check "--base=: a file name" "x.nme" "$(offered "nme apply --base=x")"
check "--base's value is no operand" "$files_here" "$(offered "nme apply --base x.nme x.nme ")"
check "after --base's value and two operands: nothing" "" "$(offered "nme apply --base x.nme x.nme x.nme ")"
check "--backup=force before the operands is no operand" "$files_here" "$(offered "nme copy --backup=force x.nme ")"
check "--wait=: completed up to its value" "--wait=" "$(offered "nme set x.nme --wa")"
check "--wait=5 before the operands is no operand" "$files_here" "$(offered "nme copy --wait=5 x.nme ")"
check "bundled short options are no operand" "" "$(offered "nme set -n x.nme ")"

# --- tolvex: one or two file names, nothing else. ---
check "tolvex: file 1" "$files_here" "$(offered "tolvex ")"
check "tolvex: file 2" "x.nme" "$(offered "tolvex -odd.nme x")"
check "tolvex: nothing after two files" "" "$(offered "tolvex x.nme x.nme ")"
check "tolvex: no options, only files" "-odd.nme" "$(offered "tolvex -")"

# --- The same through readline, in an interactive bash in tmux: what the line becomes after a TAB. ---
cat >rc <<RC
PS1='READY> '
HISTFILE=/dev/null
source "$SRC/completions/tolvex.bash"
RC
shell_interactive rc
after_tab "a command" "nme cl" "nme clear "
after_tab "an option's value" "nme set x.nme --backup=f" "nme set x.nme --backup=force "
after_tab "--base's file" "nme apply --base=x" "nme apply --base=x.nme "
after_tab "an option that takes a number" "nme set x.nme --wa" "nme set x.nme --wait="
after_tab "a directory with a blank" "nme list my" "nme list my\\ lists/"
after_tab "a name in quotes" "nme list 'my lists/C" "nme list 'my lists/Channels.Nme' "
after_tab "a name with \"=\"" "nme diff x.nme a=" "nme diff x.nme a=b.nme "
after_tab "a name with \":\"" "nme list ab:" "nme list ab:c.nme "
after_tab "no name offered for NAME" "nme set x.nme 12 " "nme set x.nme 12 "
after_tab "tolvex after two files" "tolvex x.nme x.nme " "tolvex x.nme x.nme "

checks_finish
