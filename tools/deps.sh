# The Debian packages this project needs, and their installation. Sourced by
# tools/test.sh and tools/demo.sh (the build dependencies) and by .ci/run (the
# tools that some tests use), from the root of the source tree.
#
# Each list has one line per package: its Debian name, then how to tell that
# it is there: "command NAME" (a program on PATH) or "header FILE" (a header
# that the C++ compiler finds). A new dependency is one more line here.

# Without these nothing is built.
KELD_BUILD_PACKAGES=(
  "cmake          command cmake"
  "g++            command c++"
  "make           command make"
  "libgtest-dev   header gtest/gtest.h"
  "libpng-dev     header png.h"
)

# Without these the tests that use them are skipped.
KELD_TEST_TOOLS=(
  "z80asm         command z80asm"     # the 8080 cross-check of the demo and the 8080/8085 profiles
  "dasm           command dasm"       # the 6800 profile's cross-check
  "as31           command as31"       # the 8051 profile's cross-check
  "netpbm         command ppmtopcx"   # a picture made by an image tool
  "tmux           command tmux"       # the terminal tests
  "python3        command python3"    # pictures and programs made for two tests
  "binutils       command as"         # the benchmark program through GNU as; objcopy for HEX
  "fasm           command fasm"       # the benchmark program through fasm
  "xa65           command xa"         # the 6502 profile's cross-check
  "cc65           command ca65"       # the 6502 profile's second cross-check
  "groff          command groff"      # the manual pages' lint
)

# The C++ compiler the build would use.
keld_cxx() {
  local c
  for c in "${CXX:-}" c++ g++ clang++; do
    [ -n "$c" ] && command -v "$c" > /dev/null 2>&1 && { echo "$c"; return 0; }
  done
  return 1
}

# Whether the check "$1 $2" of a list line holds.
keld_present() {
  case $1 in
    command) command -v "$2" > /dev/null 2>&1 ;;
    header)
      local cxx
      if cxx=$(keld_cxx); then
        "$cxx" -x c++ -E -o /dev/null - > /dev/null 2>&1 <<< "#include <$2>"
      else
        [ -f "/usr/include/$2" ] || [ -f "/usr/local/include/$2" ]
      fi ;;
    *) return 1 ;;
  esac
}

# The packages of the list named $1 that are missing, separated by blanks.
keld_missing() {
  local -n list=$1
  local entry pkg kind what missing=()
  for entry in "${list[@]}"; do
    read -r pkg kind what <<< "$entry"
    keld_present "$kind" "$what" || missing+=("$pkg")
  done
  echo "${missing[*]}"
}

# Whether this script may install packages: root, with apt-get.
keld_can_install() { [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null 2>&1; }

# The command that installs the packages $@.
keld_install_line() {
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo "
  echo "${sudo}apt-get install $*"
}

# Installs the packages $@ with apt-get; its output goes where the caller sends it.
keld_apt_install() {
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@"
}

# Makes sure the build dependencies are there: installs the missing ones
# where it can, and otherwise says what would install them and fails.
keld_build_deps() {
  local missing
  missing=$(keld_missing KELD_BUILD_PACKAGES)
  [ -z "$missing" ] && return 0
  if keld_can_install; then
    echo "== installing the build dependencies: $missing"
    if keld_apt_install $missing && [ -z "$(keld_missing KELD_BUILD_PACKAGES)" ]; then
      return 0
    fi
    echo "the build dependencies could not be installed; on Debian this installs them:" >&2
  else
    echo "the build needs packages that are not installed: $missing; on Debian this installs them:" >&2
  fi
  echo "    $(keld_install_line $missing)" >&2
  return 1
}

# Installs the missing test tools where it can; the tests that need a tool
# that is still missing are skipped.
keld_test_tools() {
  local missing
  missing=$(keld_missing KELD_TEST_TOOLS)
  [ -z "$missing" ] && return 0
  if keld_can_install && keld_apt_install $missing > /dev/null 2>&1; then
    return 0
  fi
  echo "note: $missing not installed ($(keld_install_line $missing)); the tests that need them are skipped"
}
