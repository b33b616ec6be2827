#!/usr/bin/env bash
# The house rules of the layout, checked on every file under src/:
# - outside src/platform, an angle-bracket include names a header of the C++ standard library and
#   nothing else (no POSIX, no curses): only the host's services, our PC and its fronts touch the host;
# - a floor includes only its own headers and those of the floors beneath it:
#     text < platform/host < platform/pc < run < screen < channels < editor < control < main.cpp,
#   the fronts (platform/terminal, platform/virtual) stand on platform/pc, and only main.cpp picks a front;
# - nme stands on the text rules, the host's services and, of the channel data, only on the record module
#   (channels/channel_record.h); never on our PC;
# - inside a folder nothing includes the header of the folder's entry point: nme/nme.h is for
#   nme/main.cpp (and nme/nme.cpp, which defines it) alone;
# - no two units (a source and its header) include each other, directly or round a loop: a piece that
#   both need stands beside its one user or in a unit of its own.
# Prints every breach and fails when there is one.
set -u
root="${1:-$(dirname "$0")/..}"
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

# The folders a file's floor may include from.
allowed_for() {
  case "$1" in
    text/*)              echo "text" ;;
    platform/host/*)     echo "text platform/host" ;;
    platform/pc/*)       echo "text platform/host platform/pc" ;;
    platform/terminal/*) echo "text platform/host platform/pc platform/terminal" ;;
    platform/virtual/*)  echo "text platform/host platform/pc platform/virtual" ;;
    run/*)               echo "run" ;;
    screen/*)            echo "text platform/host platform/pc run screen" ;;
    channels/*)          echo "text platform/host platform/pc run channels" ;;
    editor/*)            echo "text platform/host platform/pc run screen channels editor" ;;
    control/*)           echo "text platform/host platform/pc run screen channels editor control" ;;
    nme/*)               echo "text platform/host channels nme" ;;
    main.cpp)            echo "control platform/pc platform/terminal" ;;
    *)                   echo "" ;;
  esac
}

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

if [ "$breaches" -gt 0 ]; then
  echo "FAIL: $breaches breach(es) of the layout's include rules" >&2
  exit 1
fi
echo "PASS: the includes keep to the layout"
