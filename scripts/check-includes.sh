#!/usr/bin/env bash
# The house rules of the layout, checked on every file under src/:
# - outside src/platform, an angle-bracket include names a header of the C++ standard library and
#   nothing else (no POSIX, no curses): only the host's services, our PC and its fronts touch the host;
# - a floor includes only its own headers and those of the floors that `floors` below gives it; only
#   main.cpp picks a front;
# - nme stands on the text rules, the host's services and, of the channel data, only on the record module
#   (channels/channel_record.h); never on our PC;
# - inside a folder nothing includes the header of the folder's entry point: nme/nme.h is for
#   nme/main.cpp (and nme/nme.cpp, which defines it) alone;
# - no two units (a source and its header) include each other, directly or round a loop: a piece that
#   both need stands beside its one user or in a unit of its own;
# - docs/development.md shows the table of floors as `--floors` prints it.
# Prints every breach and fails when there is one. With --floors, prints the guide's table and stops.
set -u
print_floors=false
if [ "${1:-}" = "--floors" ]; then
  print_floors=true
  shift
fi
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)" || exit 2
cd "$root/src" || exit 2

standard=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
 cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal
 cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
 filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
 iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional ostream
 queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream
 stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple type_traits
 typeindex typeinfo unordered_map unordered_set utility valarray variant vector version "
standard="${standard//$'\n'/ }"  # the last name of each line too

# The floors from the bottom up: a folder under src/ (or main.cpp), then the floors its files may include
# from besides their own.
floors="
text
platform/host      text
platform/pc        text platform/host
platform/terminal  text platform/host platform/pc
platform/virtual   text platform/host platform/pc
run
screen             text platform/host platform/pc run
channels           text platform/host platform/pc run
editor             text platform/host platform/pc run screen channels
control            text platform/host platform/pc run screen channels editor
nme                text platform/host channels
main.cpp           control platform/pc platform/terminal
"

# The folders a file may include from: its floor's own and those the table gives it; none for a file
# outside every floor.
allowed_for() {
  local floor others
  while read -r floor others; do
    [ -n "$floor" ] || continue
    if [[ "$1" == "$floor" || "$1" == "$floor"/* ]]; then
      echo "$floor $others"
      return
    fi
  done <<<"$floors"
}

# The table of floors as docs/development.md shows it.
floors_table() {
  local floor others
  echo "| Floor | Includes, besides its own headers |"
  echo "|---|---|"
  while read -r floor others; do
    [ -n "$floor" ] || continue
    if [ -z "$others" ]; then
      others="nothing"
    else
      others="\`${others// /\`, \`}\`"
    fi
    echo "| \`$floor\` | $others |"
  done <<<"$floors"
}

if $print_floors; then
  floors_table
  exit 0
fi

breaches=0
edges=""  # "includer included" per line, by unit (the path without .h or .cpp)
breach() {
  echo "$1"
  breaches=$((breaches + 1))
}

while IFS= read -r file; do
  file="${file#./}"
  allowed="$(allowed_for "$file")"
  [ -n "$allowed" ] || breach "$file: a file outside every floor of the house"
  while IFS= read -r line; do
    if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
      header="${BASH_REMATCH[1]}"
      case "$file" in platform/*) continue ;; esac
      [[ "$standard" == *" $header "* ]] || breach "$file: includes <$header>, which is not the C++ standard library's"
    elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header="${BASH_REMATCH[1]}"
      ok=false
      for folder in $allowed; do
        [[ "$header" == "$folder/"* ]] && ok=true
      done
      case "$file:$header" in
        nme/*:channels/channel_record.h) ;;
        nme/*:channels/*) ok=false ;;
        nme/main.cpp:nme/nme.h | nme/nme.cpp:nme/nme.h) ;;
        nme/*:nme/nme.h) ok=false ;;
      esac
      $ok || breach "$file: includes \"$header\", from a floor above it or beside it"
      [ "${file%.*}" = "${header%.*}" ] || edges+="${file%.*} ${header%.*}"$'\n'
    fi
  done < "$file"
done < <(find . -name '*.h' -o -name '*.cpp' | sort)

# tsort reports each loop as a line "input contains a loop:" and then the loop's units, one a line.
loops="$(printf '%s' "$edges" | tsort 2>&1 >/dev/null |
  awk '/input contains a loop/ { if (loop != "") print loop; loop = ""; next }
       { sub(/^tsort: /, ""); loop = loop (loop == "" ? "" : " <-> ") $0 }
       END { if (loop != "") print loop }')"
while IFS= read -r loop; do
  [ -n "$loop" ] && breach "units that include each other round a loop: $loop"
done <<<"$loops"

# The guide's table: from its header line to the first line that is not a row.
guide="$root/docs/development.md"
shown="$(awk '/^\| Floor \|/ { inside = 1 } inside && !/^\|/ { exit } inside' "$guide" 2>/dev/null)"
[ "$shown" = "$(floors_table)" ] ||
  breach "docs/development.md: its table of floors is not this check's (bash scripts/check-includes.sh --floors prints it)"

if [ "$breaches" -gt 0 ]; then
  echo "FAIL: $breaches breach(es) of the layout's include rules" >&2
  exit 1
fi
echo "PASS: the includes keep to the layout"
