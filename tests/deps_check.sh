#!/usr/bin/env bash
# Checks scripts/deps.sh's two sets against what the builds found: every file that the play build
# uses (the tools, the libraries, the fonts, as BUILD_DIR's CMakeCache.txt records them) belongs
# to a package of the play set, and every package of the play set to one of those files; what the
# tests use belongs to a package of the test set. Exit code 77 (skipped) without dpkg.
#   tests/deps_check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
cache=$2/CMakeCache.txt
command -v dpkg-query >/dev/null 2>&1 || exit 77
mapfile -t play < <("$source_dir/scripts/deps.sh" --list play)
mapfile -t all < <("$source_dir/scripts/deps.sh" --list test)
failed=0
fail() {
  echo "$*" >&2
  failed=1
}

cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
# The packages that own a path, one a line, without the architecture.
owners() {
  dpkg-query -S "$1" 2>/dev/null | sed 's/: [^:]*$//' | tr ',' '\n' | sed 's/^ *//; s/:.*//' | sort -u
}
in_list() {
  local wanted=$1
  shift
  printf '%s\n' "$@" | grep -qx -- "$wanted"
}
# `what` is the path `path`; one of its owners must be in the named list.
needs() {
  local list=$1 what=$2 path=$3 owner found=""
  if [ -z "$path" ] || [ ! -e "$path" ]; then
    fail "$what: no path (${path:-not in the cache})"
    return
  fi
  while read -r owner; do
    [ -n "$owner" ] || continue
    if [ "$list" = play ] && in_list "$owner" "${play[@]}"; then found=$owner; fi
    if [ "$list" = test ] && in_list "$owner" "${all[@]}"; then found=$owner; fi
  done < <(owners "$path")
  if [ -z "$found" ]; then
    fail "$what ($path, of $(owners "$path" | tr '\n' ' ')) is in no package of the $list set"
  fi
  used+=("$found")
}

fonts=$(cached VELLUMOR_CONSOLE_FONTS)
used=()
needs play cmake "$(cached CMAKE_COMMAND)"
needs play ninja "$(cached CMAKE_MAKE_PROGRAM)"
needs play g++ "$(command -v g++ || true)"
needs play pkg-config "$(cached PKG_CONFIG_EXECUTABLE)"
needs play RE2 "$(cached VELLUMOR_RE2_ARCHIVE)"
needs play libedit "$(cached VELLUMOR_LIBEDIT_FILE)"
needs play libpng "$(cached PNG_LIBRARY_RELEASE)"
needs play SDL2 "$(cached SDL2_DIR)"
needs play "the 8 x 8 font" "$fonts/cp850-8x8.psf.gz"
needs play "the 8 x 16 glyphs" "$fonts/default8x16.psf.gz"
for package in "${play[@]}"; do
  in_list "$package" "${used[@]}" || fail "$package is in the play set, but the play build uses none of it"
done

needs test GoogleTest "$(cached GTest_DIR)"
needs test emcmake "$(cached VELLUMOR_EMCMAKE)"
for program in tmux Xvfb chromium firefox-esr clang++ run-clang-tidy valgrind dfrotz dpkg-shlibdeps; do
  needs test "$program" "$(PATH=$PATH:/usr/games command -v "$program" || true)"
done
needs test "GNU time" /usr/bin/time

# Every name of both sets is a package that is installed here (so none is misspelt).
for package in "${all[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    fail "$package (scripts/deps.sh) is not installed"
done
[ "$failed" -eq 0 ] && echo "scripts/deps.sh: the play set is what the play build uses; the test set covers the tests"
exit "$failed"
