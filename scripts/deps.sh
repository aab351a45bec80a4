#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing. Another
# install or the automatic updates at boot may hold the package manager's lock: then it waits.
set -euo pipefail
# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz targets; clang-tidy
# runs the checks of .clang-tidy (scripts/tidy.sh).
# frotz (dfrotz), valgrind and time: the side-by-side benchmarks of bench/compare.py.
# emscripten builds the web page's module; chromium and firefox-esr run the browser tests (with
# Node.js and npm).
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libsdl2-dev tmux
  clang libclang-rt-dev procps frotz valgrind time clang-tidy emscripten chromium firefox-esr)
# An X server of the tests' own for the window.
packages+=(xvfb)
# pytest for the Python package's tests (python/tests), run by the system's python3.
packages+=(python3-pytest)
# RE2 for the patterns of vellumor-tool test, found through pkg-config.
packages+=(libre2-dev pkgconf)
# Data only, taken without the packages it recommends (they would set up the Linux console):
# console-data has the 8 x 8 font of mode 13h text.
data_packages=(console-data)
# How long to wait for the package manager's lock, in seconds.
lock_wait=${VELLUMOR_APT_LOCK_WAIT:-600}

by_hand() {
  echo "Install these packages by hand, then run this again:" >&2
  [ ${#missing[@]} -eq 0 ] || echo "  sudo apt-get install ${missing[*]}" >&2
  [ ${#missing_data[@]} -eq 0 ] ||
    echo "  sudo apt-get install --no-install-recommends ${missing_data[*]}" >&2
}

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "This is no Debian system, so scripts/deps.sh cannot install what the build needs:" >&2
  echo "  ${packages[*]} ${data_packages[*]} (or your system's packages of the same)" >&2
  exit 0
fi

missing=()
missing_data=()
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
for p in "${data_packages[@]}"; do installed "$p" || missing_data+=("$p"); done
# Node.js and npm may come from elsewhere than Debian (its npm then conflicts): only when missing.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
# The browser tests' driver, from npm as its lock file pins it, inside the repository.
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
install_web_driver() {
  if [ ! -d "$web_tests/node_modules/puppeteer-core" ]; then
    (cd "$web_tests" && npm ci --no-audit --no-fund --silent)
  fi
}
if [ ${#missing[@]} -eq 0 ] && [ ${#missing_data[@]} -eq 0 ]; then
  install_web_driver
  exit 0
fi
echo "Installing: ${missing[*]} ${missing_data[*]}"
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
if [ ${#missing[@]} -gt 0 ] && ! "${apt[@]}" install -y -qq "${missing[@]}"; then
  by_hand
  exit 1
fi
if [ ${#missing_data[@]} -gt 0 ] &&
  ! "${apt[@]}" install -y -qq --no-install-recommends "${missing_data[@]}"; then
  missing=()
  by_hand
  exit 1
fi
install_web_driver
