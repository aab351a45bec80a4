#!/usr/bin/env bash
# Installs the Debian packages of a set, when any is missing, after saying which and how much:
#   scripts/deps.sh play          what building and playing need (./play)
#   scripts/deps.sh test          that, and what the tests, the benchmarks and the web page need
#                                 (./test)
#   scripts/deps.sh --list SET    prints the set's packages, one a line, and installs nothing
# Another install or the automatic updates at boot may hold the package manager's lock: then it
# waits.
set -euo pipefail
# Building and playing: the compiler and the build tools; RE2, found through pkg-config, for
# vellumor-tool (which seals the demo, and runs the patterns of vellumor-tool test); libedit
# (BSD-licensed) for the line editing of reader mode at a terminal; libpng for the headless
# VGA's PNG files; SDL2 for the window. Taken without the packages they recommend.
play_packages=(cmake ninja-build g++ pkgconf libre2-dev libedit-dev libpng-dev libsdl2-dev)
# Data only, taken without the packages it recommends (they would set up the Linux console):
# console-data has the 8 x 8 font of mode 13h text and the window's 8 x 16 glyphs.
data_packages=(console-data)
# The rest is for the tests, taken with what they recommend.
# GoogleTest and Google Benchmark; tmux for the terminal tests.
# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz targets; clang-tidy
# runs the checks of .clang-tidy (scripts/tidy.sh).
# frotz (dfrotz), valgrind and time: the side-by-side benchmarks of bench/compare.py.
# emscripten builds the web page's module; chromium and firefox-esr run the browser tests (with
# Node.js and npm).
packages=(libgtest-dev libgmock-dev libbenchmark-dev tmux clang libclang-rt-dev procps frotz valgrind
  time clang-tidy emscripten chromium firefox-esr)
# An X server of the tests' own for the window.
packages+=(xvfb)
# Graphviz's dot draws vellumor-tool map's SVG and PNG (the tests draw both); lcov's genhtml
# makes the HTML report of a coverage tracefile (the tests read the tracefile itself).
packages+=(graphviz lcov)
# dpkg-shlibdeps, which finds the Debian package's dependencies (cmake --build build --target
# package).
packages+=(dpkg-dev)
# pytest for the Python package's tests (python/tests), run by the system's python3.
packages+=(python3-pytest)
# How long to wait for the package manager's lock, in seconds.
lock_wait=${VELLUMOR_APT_LOCK_WAIT:-600}

usage() {
  echo "usage: scripts/deps.sh play | test | --list play | --list test" >&2
  exit 2
}
list=false
if [ "${1:-}" = "--list" ]; then
  list=true
  shift
fi
set_name=${1:-}
case "$set_name" in
  play) packages=() ;;
  test) ;;
  *) usage ;;
esac
if $list; then
  printf '%s\n' "${play_packages[@]}" "${data_packages[@]}" "${packages[@]}"
  exit 0
fi

by_hand() {
  echo "Install these packages by hand, then run this again:" >&2
  [ ${#missing_plain[@]} -eq 0 ] ||
    echo "  sudo apt-get install --no-install-recommends ${missing_plain[*]}" >&2
  [ ${#missing[@]} -eq 0 ] || echo "  sudo apt-get install ${missing[*]}" >&2
}

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "This is no Debian system, so scripts/deps.sh cannot install what the build needs:" >&2
  echo "  ${play_packages[*]} ${data_packages[*]} ${packages[*]}" >&2
  echo "  (or your system's packages of the same)" >&2
  exit 0
fi

missing_plain=() # taken without what they recommend
missing=()
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in "${play_packages[@]}" "${data_packages[@]}"; do installed "$p" || missing_plain+=("$p"); done
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
if [ "$set_name" = test ]; then
  # Node.js and npm may come from elsewhere than Debian (its npm then conflicts): only when
  # missing.
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi
# The browser tests' driver, from npm as its lock file pins it, inside the repository.
install_web_driver() {
  if [ "$set_name" = test ] && [ ! -d "$web_tests/node_modules/puppeteer-core" ]; then
    (cd "$web_tests" && npm ci --no-audit --no-fund --silent)
  fi
}
if [ ${#missing[@]} -eq 0 ] && [ ${#missing_plain[@]} -eq 0 ]; then
  install_web_driver
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Not root, and there is no sudo." >&2
    by_hand
    exit 1
  fi
  sudo="sudo"
fi

# apt-get waits for dpkg's lock itself (DPkg::Lock::Timeout); the lock of the package lists it
# does not wait for, so an update that finds it held is tried again until the wait is over.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$lock_wait")
[ -z "$sudo" ] || apt=(sudo "${apt[@]}")
waited=0
until errors=$("${apt[@]}" update -qq 2>&1 >/dev/null); do
  if ! grep -q "Could not get lock" <<<"$errors" || [ "$waited" -ge "$lock_wait" ]; then
    echo "$errors" >&2
    echo "apt-get update failed." >&2
    by_hand
    exit 1
  fi
  [ "$waited" -eq 0 ] && echo "Another program is using the package manager; waiting for it ..."
  sleep 5
  waited=$((waited + 5))
done

# What apt would unpack: a simulation (which takes no lock) of each install, then the sizes of
# the packages it would unpack.
to_unpack() { apt-get -s install "$@" 2>/dev/null | awk '/^Inst /{print $2}'; }
names=$({ [ ${#missing_plain[@]} -eq 0 ] || to_unpack --no-install-recommends "${missing_plain[@]}"; }
  { [ ${#missing[@]} -eq 0 ] || to_unpack "${missing[@]}"; } | sort -u)
wanted=("${missing_plain[@]}" "${missing[@]}")
echo "scripts/deps.sh $set_name installs the Debian packages ${wanted[*]}"
if [ -n "$names" ]; then
  kib=0
  # shellcheck disable=SC2086
  for size in $(apt-cache show --no-all-versions $names 2>/dev/null |
    awk '/^Installed-Size:/{print $2}'); do
    kib=$((kib + size))
  done
  count=$(wc -l <<<"$names")
  [ "$count" -eq 1 ] && count="1 package" || count="$count packages"
  echo "  (with what they need: $count, $((kib / 1024)) MB once installed)"
fi
if [ ${#missing_plain[@]} -gt 0 ] &&
  ! "${apt[@]}" install -y -qq --no-install-recommends "${missing_plain[@]}"; then
  by_hand
  exit 1
fi
if [ ${#missing[@]} -gt 0 ] && ! "${apt[@]}" install -y -qq "${missing[@]}"; then
  missing_plain=()
  by_hand
  exit 1
fi
install_web_driver
