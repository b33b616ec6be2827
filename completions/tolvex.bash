# bash completion for tolvex(1) and nme(1): tolvex's file names; nme's commands, each command's options,
# and file names where a command takes a file. Installed as "tolvex" and as "nme" in bash-completion's
# completions directory, which loads it when either program is first completed; without bash-completion,
# source it from ~/.bashrc.

# --- Shared: the words as the program gets them, and what bash is to put in place of the one completed. ---

# The command line as the program sees it: the words that bash breaks at "=" and ":" (--backup=force, C:LIST.NME)
# joined again. Sets _tolvex_words and _tolvex_cword.
_tolvex_join_words() {
  _tolvex_words=()
  _tolvex_cword=0
  local i
  for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
    if ((i > 1)) && [[ ${COMP_WORDS[i]} == [=:] || ${COMP_WORDS[i - 1]} == [=:] ]]; then
      _tolvex_words[-1]+=${COMP_WORDS[i]}
    else
      _tolvex_words+=("${COMP_WORDS[i]}")
    fi
    ((i == COMP_CWORD)) && _tolvex_cword=$((${#_tolvex_words[@]} - 1))
  done
}

# A word as the shell will hand it over: quotes and backslashes taken away, nothing expanded.
_tolvex_dequote() {
  local word=$1 out="" quote="" c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      [[ $c == "'" ]] && quote="" || out+=$c
    elif [[ $c == "\\" ]]; then
      i=$((i + 1))
      out+=${word:i:1}
    elif [[ $c == "'" || $c == '"' ]] && [[ -z $quote || $quote == "$c" ]]; then
      [[ -z $quote ]] && quote=$c || quote=""
    else
      out+=$c
    fi
  done
  printf '%s' "$out"
}

# Offers each candidate that begins with the word under the cursor (dequoted), as what bash replaces:
# the part of the word after the last "=" or ":" where bash broke it there, else the whole word.
_tolvex_offer() {
  local current kept piece=${COMP_WORDS[COMP_CWORD]} candidate
  current=$(_tolvex_dequote "${_tolvex_words[_tolvex_cword]}")
  [[ $piece == [=:] ]] && piece=""
  kept=$(_tolvex_dequote "${_tolvex_words[_tolvex_cword]%"$piece"}")
  for candidate; do
    [[ $candidate == "$current"* ]] && COMPREPLY+=("${candidate#"$kept"}")
  done
}

# The file names that the word under the cursor begins, after PREFIX where it has one (--base=).
_tolvex_offer_files() {
  local prefix=${1-} word
  local -a names
  compopt -o filenames 2>/dev/null
  word=$(_tolvex_dequote "${_tolvex_words[_tolvex_cword]}")
  mapfile -t names < <(compgen -f -- "${word#"$prefix"}")
  _tolvex_offer "${names[@]/#/$prefix}"
}

# --- nme ---

# What each operand of a command is, in order: "file" for a file name, "-" for anything else (a channel,
# a name, a text), which gets no completion. Beyond the last one nothing is offered.
declare -gA _nme_operand_kinds=(
  [list]="file"
  [diff]="file file"
  [get]="file -"
  [find]="file -"
  [set]="file - -"
  [clear]="file -"
  [copy]="file file -"
  [apply]="file file"
  [edit]="file"
  [merge]="file file file"
)
# The options each command takes, every spelling.
declare -gA _nme_command_options=(
  [list]="--all --json"
  [diff]="--json -q --quiet"
  [get]=""
  [find]="--exact --json"
  [set]="-n --dry-run --backup --backup=force --backup=numbered --wait="
  [clear]="-n --dry-run --backup --backup=force --backup=numbered --wait="
  [copy]="--differing -n --dry-run --backup --backup=force --backup=numbered --wait="
  [apply]="--base= -n --dry-run --backup --backup=force --backup=numbered --wait="
  [edit]="-n --dry-run --backup --backup=force --backup=numbered --wait="
  [merge]="--ours --theirs -n --dry-run --backup --backup=force --backup=numbered --wait="
)
_nme_general_options="-h --help --version"
# The options whose value is the next word, or follows "=": a file name for these,
_nme_file_options="--base"
# and a number of seconds for these, which is not offered.
_nme_number_options="--wait"

# The commands the nme being completed has, from its own usage (once per program and shell); the table's
# when it cannot be asked.
_nme_commands() {
  local program=$1
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
  if [[ ${_nme_commands_of-} != "$program" ]]; then
    _nme_commands_of=$program
    _nme_known_commands=$("$program" --help 2>/dev/null | sed -n 's/^  nme \([a-z][a-z]*\).*/\1/p' | sort -u)
    [[ -n $_nme_known_commands ]] || _nme_known_commands=${!_nme_command_options[*]}
  fi
  printf '%s\n' $_nme_known_commands
}

_nme() {
  COMPREPLY=()
  _tolvex_join_words
  local current=${_tolvex_words[_tolvex_cword]} command="" i operands=0 options_ended=false value=""
  local -a kinds

  # The command is the first word that is no option (nor an option's value); operands are counted up to the
  # word completed.
  for ((i = 1; i < _tolvex_cword; i++)); do
    local word=${_tolvex_words[i]}
    if ! $options_ended && [[ $word == "--" ]]; then
      options_ended=true
    elif ! $options_ended && [[ " $_nme_file_options $_nme_number_options " == *" $word "* ]]; then
      # Its value is the next word: the one completed, or one passed over.
      if ((i + 1 == _tolvex_cword)); then
        [[ " $_nme_file_options " == *" $word "* ]] && value=file || value=number
      fi
      i=$((i + 1))
    elif ! $options_ended && [[ $word == -?* ]]; then
      :
    elif [[ -z $command ]]; then
      command=$word
    else
      operands=$((operands + 1))
    fi
  done

  # The value of --base, as the word after it or after "=": a file name; of --wait: nothing to offer.
  if [[ $value == file ]]; then
    _tolvex_offer_files
    return 0
  fi
  [[ $value == number ]] && return 0
  if ! $options_ended && [[ $current == --*=* && " $_nme_file_options " == *" ${current%%=*} "* ]]; then
    _tolvex_offer_files "${current%%=*}="
    return 0
  fi

  if [[ -z $command ]]; then
    if [[ $current == -* ]] && ! $options_ended; then
      _tolvex_offer $_nme_general_options
    else
      local -a commands
      mapfile -t commands < <(_nme_commands "${COMP_WORDS[0]}")
      _tolvex_offer "${commands[@]}"
    fi
    return 0
  fi

  if [[ $current == -* ]] && ! $options_ended; then
    _tolvex_offer ${_nme_command_options[$command]-} --
    # An option that takes a value (--wait=) is completed up to it, the value still to be typed.
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return 0
  fi
  # A command the table does not know takes files.
  read -ra kinds <<<"${_nme_operand_kinds[$command]-file file file}"
  if ((operands < ${#kinds[@]})) && [[ ${kinds[operands]} == file ]]; then
    _tolvex_offer_files
  fi
  return 0
}


# --- tolvex ---

# One or two file names, and nothing after them.
_tolvex() {
  COMPREPLY=()
  _tolvex_join_words
  ((_tolvex_cword <= 2)) && _tolvex_offer_files
  return 0
}

complete -F _nme nme
complete -F _tolvex tolvex
