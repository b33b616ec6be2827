#!/usr/bin/env bash
# What the install rules put where (`make install`, `make install-strip`, and so the Debian package): the
# programs, the man pages, the completions where bash-completion finds them, the sysop's README, the licence
# and the sample files; DESTDIR honoured; stripped binaries from install-strip; and installing never
# installs system packages.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
shell_init "$@"
[ -n "$BUILD" ] && [ -f "$BUILD/cmake_install.cmake" ] || { echo "FAIL: no build directory given"; exit 1; }

# Every install goes under DESTDIR, so that a rule with a path outside the prefix shows here and never
# writes into this machine's own directories.
guard="$WORK/guard"
installed() {  # installed PREFIX [OPTION]: the build installed there; prints where the files went
  DESTDIR="$guard" cmake --install "$BUILD" --prefix "$1" "${@:2}" >install.log || { cat install.log; exit 1; }
  (cd "$guard" && find . -type f | sed 's/^\.//' | LC_ALL=C sort)
}
files="$(installed "$WORK/usr")"
check "nothing installed outside the prefix" "" "$(grep -v "^$WORK/usr/" <<<"$files")"
mv "$guard$WORK/usr" "$WORK/usr" && rm -rf "$guard"
doc="$WORK/usr/share/doc/tolvex"
completions="$WORK/usr/share/bash-completion/completions"
for program in tolvex nme; do
  check "$program: installed, runnable" "yes" "$([ -x "$WORK/usr/bin/$program" ] && echo yes)"
  check "$program: its man page" "yes" "$([ -f "$WORK/usr/share/man/man1/$program.1" ] && echo yes)"
  check "$program: its completion" "" "$(cmp "$SRC/completions/tolvex.bash" "$completions/$program" 2>&1)"
done
check "the README is the sysop's" "" "$(cmp "$SRC/README.md" "$doc/README.md" 2>&1)"
check "the licence" "" "$(cmp "$SRC/LICENSE" "$doc/LICENSE" 2>&1)"
check "the sample files" "CHANNELS.NME OTHERBBS.NME" "$(cd "$doc/examples" 2>/dev/null && echo *)"
check "the samples as shipped" "" "$(cmp "$SRC/examples/CHANNELS.NME" "$doc/examples/CHANNELS.NME" 2>&1)"
# Each installed completion file, loaded alone as bash-completion loads it, completes its program.
for program in tolvex nme; do
  check "$completions/$program registers $program" "complete -F _$program $program" \
    "$(bash -c 'source "$1" && complete -p "$2"' - "$completions/$program" "$program" 2>&1)"
done

# And so bash-completion itself loads the installed script the first time either program is completed,
# under a prefix of its own once ~/.bashrc holds the README's line for it (XDG_DATA_DIRS unset before).
loader=/usr/share/bash-completion/bash_completion
[ -f "$loader" ] || { echo "FAIL: bash-completion is needed (scripts/ensure-deps.sh --tests installs it)"; exit 1; }
readme_line="$(grep '^export XDG_DATA_DIRS="/opt/tolvex/share:' "$SRC/README.md")"
check "the README's line for a prefix of its own" "yes" "$([ -n "$readme_line" ] && echo yes)"
readme_line="${readme_line/\/opt\/tolvex/$WORK/usr}"
: >x.nme
cat >rc <<RC
PS1='READY> '
HISTFILE=/dev/null
$readme_line
source "$loader"
RC
shell_interactive rc XDG_DATA_DIRS= BASH_COMPLETION_USER_DIR="$WORK/none"
after_tab "nme, loaded by bash-completion" "nme cl" "nme clear "
after_tab "tolvex, loaded by bash-completion" "tolvex x." "tolvex x.nme "
check "bash-completion found both under the install prefix" \
  "complete -F _nme nme|complete -F _tolvex tolvex" \
  "$(pane send-keys -t 0 -l 'complete -p nme tolvex >completions.txt' \; send-keys -t 0 Enter
    waited=0
    until [ -s completions.txt ] || [ "$waited" -ge 500 ]; do sleep 0.02; waited=$((waited + 1)); done
    paste -sd'|' completions.txt)"

# As the package installs it: under /usr, bash-completion's own directory there.
check "the prefix /usr: the completions where bash-completion looks" \
  "/usr/share/bash-completion/completions/nme /usr/share/bash-completion/completions/tolvex" \
  "$(installed /usr | grep bash-completion | paste -sd' ')"
check "the prefix /usr: nothing outside it" "" "$(installed /usr | grep -v '^/usr/')"
rm -rf "$guard"

symbols() { readelf -S --wide "$1" | grep -c '\.symtab'; }
installed /opt/tolvex --strip >/dev/null
for program in tolvex nme; do
  check "$program as built has its symbols" 1 "$(symbols "$WORK/usr/bin/$program")"
  check "$program from install-strip has none" 0 "$(symbols "$guard/opt/tolvex/bin/$program")"
done

# The Makefile: install and install-strip check the build's dependencies but never install them.
for target in install install-strip; do
  check_has "make $target: the dependencies only checked" "ensure-deps.sh --check" "$(make -n -C "$SRC" "$target")"
done
check_has "make install-strip: strips" "--strip" "$(make -n -C "$SRC" install-strip)"
check_has "make build: installs what is missing" "ensure-deps.sh " "$(make -n -C "$SRC" build)"
check_lacks "make build: not only checks" "--check" "$(make -n -C "$SRC" build)"
# One generator rule for every build directory: a fresh one gets Ninja where it is installed, from make as
# from make test.
ninja="$(command -v ninja >/dev/null && echo '-G Ninja')"
generator() { make -n -C "$SRC" "$@" | grep -m1 -o -- '-G Ninja'; }
check "make build: a fresh directory's generator" "$ninja" "$(generator build RELEASE="$WORK/fresh-release")"
check "make test: a fresh directory's generator" "$ninja" "$(generator test TESTING="$WORK/fresh-test")"

# ensure-deps.sh on a machine without cmake, as root: installs it with apt-get, but not with --check.
mkdir tools
for tool in id g++ make; do ln -s "$(command -v "$tool")" "tools/$tool"; done
printf '#!/bin/sh\necho "apt-get $*" >>"%s/apt.log"\n' "$WORK" >tools/apt-get
chmod +x tools/apt-get
bash_path="$(command -v bash)"
if [ "$(id -u)" -eq 0 ]; then
  PATH="$WORK/tools" "$bash_path" "$SRC/scripts/ensure-deps.sh" >/dev/null 2>&1
  check_has "ensure-deps.sh: installs what is missing" "apt-get install -y -qq cmake" "$(cat apt.log 2>&1)"
fi
rm -f apt.log
PATH="$WORK/tools" "$bash_path" "$SRC/scripts/ensure-deps.sh" --check >out 2>err
check "ensure-deps.sh --check: fails" 1 $?
check_has "ensure-deps.sh --check: names what is missing" "install: cmake" "$(cat err)"
check "ensure-deps.sh --check: never calls apt-get" "no" "$([ -e apt.log ] && echo yes || echo no)"

checks_finish
