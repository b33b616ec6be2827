#!/usr/bin/env bash
# Makes sure what building and testing TOLVEX needs is on this machine: installs what is missing with
# apt-get when run as root on Debian, otherwise says what to install. `--tests` adds the test tools,
# `--bench` the benchmarks' library, `--fuzz` the fuzzer's compiler, `--deb` the Debian packaging tools; with `--check` it never installs anything, only says what is missing
# (`make install` uses it: installing TOLVEX never installs system packages).
set -euo pipefail

tests=false bench=false fuzz=false deb=false check=false
for argument in "$@"; do
  case "$argument" in
    --tests) tests=true ;;
    --bench) bench=true ;;
    --fuzz) fuzz=true ;;
    --deb) deb=true ;;
    --check) check=true ;;
    *) echo "usage: $0 [--tests] [--bench] [--fuzz] [--deb] [--check]" >&2; exit 2 ;;
  esac
done

need=()
command -v g++   >/dev/null || need+=(g++)
command -v cmake >/dev/null || need+=(cmake)
command -v make  >/dev/null || need+=(make)
[ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/curses.h ] || need+=(libncurses-dev)
if $tests; then
  command -v tmux >/dev/null || need+=(tmux)
  [ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  # A test drives a terminal that stops reading through a pty of its own.
  command -v python3 >/dev/null || need+=(python3)
  command -v ninja >/dev/null || need+=(ninja-build)
  # Descriptions of terminals far from xterm (vt52's kin, adm3a, the 8-bit ones) that the terminal tests drive.
  [ -e /usr/share/terminfo/a/adm3a ] || [ -e /lib/terminfo/a/adm3a ] || need+=(ncurses-term)
  # make test fails on a C++ file that is not in the house style.
  command -v clang-format >/dev/null || need+=(clang-format)
  # The completions (loaded by bash-completion too), the git diff driver and the cron example run in a
  # real shell and a real repository.
  command -v git >/dev/null || need+=(git)
  [ -f /usr/share/bash-completion/bash_completion ] || need+=(bash-completion)
  # The man pages are linted.
  command -v mandoc >/dev/null || need+=(mandoc)
fi
if $bench; then
  [ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  command -v python3 >/dev/null || need+=(python3)
fi
if $fuzz; then
  command -v clang++ >/dev/null || need+=(clang)
  # libFuzzer and the sanitizers' runtime for clang.
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
    compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/*/libclang_rt.fuzzer*.a' >/dev/null || need+=(libclang-rt-dev)
fi
if $deb; then
  # dpkg-buildpackage always asks for build-essential, which dpkg-dev only recommends.
  dpkg -s build-essential >/dev/null 2>&1 || need+=(build-essential)
  command -v dpkg-buildpackage >/dev/null || need+=(dpkg-dev)
  command -v dh >/dev/null || need+=(debhelper)
  command -v lintian >/dev/null || need+=(lintian)
fi
((${#need[@]})) || exit 0

if ! $check && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
else
  echo "tolvex: to build this, install: ${need[*]} (for instance: sudo apt-get install ${need[*]})" >&2
  exit 1
fi
