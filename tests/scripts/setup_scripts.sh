#!/usr/bin/env bash
# The set-up that tools/test.sh, tools/demo.sh and .ci/run do before they
# build, on a machine where packages are missing. They run on a copy of
# tools/ and .ci/ with a PATH of stand-ins: `id` says who runs them, `apt-get`
# records what it is asked and "installs" a package by adding its stand-in
# (or fails when told to), `cmake`, `ctest` and `bash` record that the build
# and the tests were started. Cases:
#  - every build dependency there: no apt-get, the build starts;
#  - not root, cmake and GoogleTest missing: no apt-get, no build, status 1,
#    and the one line that would install them;
#  - root, cmake missing: apt-get update and install cmake, then the build;
#  - root, apt-get failing: status 1 and the install line;
#  - .ci/run with every test tool there (netpbm's ppmtopcx, no pbmtopcx):
#    no apt-get; with tmux missing: apt-get installs tmux; the tests run.
#
# usage: setup_scripts.sh BINDIR SRCDIR        (exit 0 pass)
set -u
srcdir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say() { echo "FAIL: $*" >&2; fail=1; }
real_bash=$BASH
tree="$work/tree" bin="$work/bin" log="$work/log"

chmod=$(command -v chmod)
# stub NAME [BODY]: a stand-in program that records its arguments, then runs BODY.
stub() {
  printf '#!%s\necho "%s $*" >> "%s"\n%s\n' "$real_bash" "$1" "$log" "${2:-exit 0}" > "$bin/$1"
  "$chmod" +x "$bin/$1"
}

# fresh UID: a new copy of the scripts and a PATH on which the build
# dependencies are there and the user's id is UID.
fresh() {
  rm -rf "$tree" "$bin" "$log" "$work/apt-fails"
  mkdir -p "$tree" "$bin"
  cp -R "$srcdir/tools" "$srcdir/.ci" "$tree/"
  : > "$log"
  local c
  for c in dirname nproc rm mkdir cp; do ln -s "$(command -v "$c")" "$bin/$c"; done
  stub id "echo $1"
  stub cmake
  stub ctest
  stub make
  # The compiler finds gtest/gtest.h while the file have-gtest exists, and
  # every other header.
  stub c++ "read -r header; case \$header in *gtest*) [ -e '$work/have-gtest' ] ;; esac"
  : > "$work/have-gtest"
  stub bash
  # apt-get installs a package by making its stand-in, or fails when asked to.
  declare -f stub > "$work/stub.bash"
  stub apt-get "[ -e '$work/apt-fails' ] && exit 100
real_bash='$real_bash' log='$log' bin='$bin' chmod='$chmod'
source '$work/stub.bash'
for p in \"\$@\"; do
  case \$p in
    cmake|tmux) stub \"\$p\" ;;
    libgtest-dev) : > '$work/have-gtest' ;;
  esac
done"
  for c in z80asm dasm as31 ppmtopcx tmux python3 as fasm xa ca65 groff; do stub "$c"; done
}
# run SCRIPT: runs the copy of SCRIPT with the stand-ins; its output in $out, status in $status.
run() {
  out=$(cd "$tree" && PATH="$bin" "$real_bash" "$1" 2>&1 < /dev/null)
  status=$?
}
logged() { grep -qx -- "$1" "$log"; }
never() { ! grep -q -- "^$1" "$log"; }

# Every build dependency there.
fresh 0
run tools/test.sh
[ "$status" = 0 ] || say "all there: tools/test.sh status $status: $out"
never apt-get || say "all there: apt-get was called: $(cat "$log")"
grep -q '^cmake --build build' "$log" && grep -q '^ctest ' "$log" || say "all there: the build and the tests did not run: $(cat "$log")"

# Not root, cmake and GoogleTest missing.
for script in tools/test.sh tools/demo.sh; do
  fresh 1000
  rm "$bin/cmake" "$work/have-gtest"
  run "$script"
  [ "$status" = 1 ] || say "not root: $script status $status"
  never apt-get || say "not root: $script called apt-get"
  printf '%s\n' "$out" | grep -qx '    sudo apt-get install cmake libgtest-dev' \
    || say "not root: $script does not give the install line: $out"
done

# Root, cmake missing: installed, then the build.
fresh 0
rm "$bin/cmake"
run tools/demo.sh
logged 'apt-get update -q' && logged 'apt-get install -y -q cmake' || say "root: apt-get was not asked for cmake: $(cat "$log")"
grep -q '^cmake --build build' "$log" || say "root: the demo was not built after the install: $(cat "$log"); $out"

# Root, apt-get fails.
fresh 0
rm "$bin/cmake"
touch "$work/apt-fails"
run tools/test.sh
[ "$status" = 1 ] || say "apt-get failing: status $status"
printf '%s\n' "$out" | grep -qx '    apt-get install cmake' || say "apt-get failing: no install line: $out"
never cmake || say "apt-get failing: the build started"

# CI with every test tool there: Debian's netpbm has ppmtopcx and no pbmtopcx.
fresh 0
run .ci/run
[ "$status" = 0 ] || say "ci: status $status: $out"
never apt-get || say "ci: apt-get was called although every tool is there: $(cat "$log")"
logged 'bash tools/test.sh' || say "ci: the tests did not run"

# CI with tmux missing.
fresh 0
rm "$bin/tmux"
run .ci/run
logged 'apt-get install -y -q tmux' || say "ci: tmux was not installed: $(cat "$log")"
logged 'bash tools/test.sh' || say "ci: the tests did not run after the install"

[ "$fail" = 0 ] && echo "pass: missing packages are installed as root with apt-get, else named in one install line; nothing is installed when all are there"
exit "$fail"
