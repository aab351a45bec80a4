#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing.
set -euo pipefail
# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz targets; clang-tidy
# runs the checks of .clang-tidy (scripts/tidy.sh).
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libsdl2-dev tmux
  clang libclang-rt-dev clang-tidy)
# Data only, taken without the packages it recommends (they would set up the Linux console):
# console-data has the 8 x 8 font of mode 13h text.
data_packages=(console-data)
missing=()
missing_data=()
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
for p in "${data_packages[@]}"; do installed "$p" || missing_data+=("$p"); done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_data[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]} ${missing_data[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
if [ ${#missing_data[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing_data[@]}"
fi
