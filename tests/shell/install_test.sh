#!/usr/bin/env bash
# What the install rules put where (`make install`, `make install-strip`, and so the Debian package): the
# programs, the man pages, the completions where bash-completion finds them, the sysop's README, the licence
# and the sample files; DESTDIR honoured; stripped binaries from install-strip; and installing never
# installs system packages.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
shell_init "$@"
[ -n "$BUILD" ] && [ -f "$BUILD/cmake_install.cmake" ] || { echo "FAIL: no build directory given"; exit 1; }

cmake --install "$BUILD" --prefix "$WORK/usr" >install.log || { cat install.log; exit 1; }
doc="$WORK/usr/share/doc/tolvex"
completions="$WORK/usr/share/bash-completion/completions"
for program in tolvex nme; do
  check "$program: installed, runnable" "yes" "$([ -x "$WORK/usr/bin/$program" ] && echo yes)"
  check "$program: its man page" "yes" "$([ -f "$WORK/usr/share/man/man1/$program.1" ] && echo yes)"
  check "$program: its completion" "$(cat "$SRC/completions/tolvex.bash")" "$(cat "$completions/$program" 2>&1)"
done
check "the README is the sysop's" "$(cat "$SRC/README.md")" "$(cat "$doc/README.md" 2>&1)"
check "the licence" "$(cat "$SRC/LICENSE")" "$(cat "$doc/LICENSE" 2>&1)"
check "the sample files" "CHANNELS.NME OTHERBBS.NME" "$(cd "$doc/examples" 2>/dev/null && echo *)"
check "the samples as shipped" "" "$(cmp "$SRC/examples/CHANNELS.NME" "$doc/examples/CHANNELS.NME" 2>&1)"
check "nothing installed outside bin and share" "bin share" "$(cd "$WORK/usr" && echo *)"
# Each installed completion file, loaded alone as bash-completion loads it, completes its program.
for program in tolvex nme; do
  check "$completions/$program registers $program" "complete -F _$program $program" \
    "$(bash -c 'source "$1" && complete -p "$2"' - "$completions/$program" "$program" 2>&1)"
done

DESTDIR="$WORK/stage" cmake --install "$BUILD" --prefix /usr >/dev/null
check "DESTDIR: the tree under it" "yes" "$([ -x "$WORK/stage/usr/bin/nme" ] && [ -f "$WORK/stage/usr/share/bash-completion/completions/nme" ] && echo yes)"

symbols() { readelf -S --wide "$1" | grep -c '\.symtab'; }
cmake --install "$BUILD" --prefix "$WORK/stripped" --strip >/dev/null
for program in tolvex nme; do
  check "$program as built has its symbols" 1 "$(symbols "$WORK/usr/bin/$program")"
  check "$program from install-strip has none" 0 "$(symbols "$WORK/stripped/bin/$program")"
done

# The Makefile: install and install-strip check the build's dependencies but never install them.
for target in install install-strip; do
  check_has "make $target: the dependencies only checked" "ensure-deps.sh --check" "$(make -n -C "$SRC" "$target")"
done
check_has "make install-strip: strips" "--strip" "$(make -n -C "$SRC" install-strip)"
check_has "make build: installs what is missing" "ensure-deps.sh " "$(make -n -C "$SRC" build)"
check_lacks "make build: not only checks" "--check" "$(make -n -C "$SRC" build)"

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

shell_finish
