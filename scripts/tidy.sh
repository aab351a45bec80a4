#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of the build in BUILD_DIR
# (default: build); exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "run-clang-tidy is missing: run scripts/deps.sh test (it installs clang-tidy)" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "$build/compile_commands.json is missing: configure the build first" >&2
  exit 1
fi
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
# Our own sources only, not the files the build generates (the embedded fonts).
files="$PWD/(engine|effects|library|platform|tools|tests|bench|fuzz)/.*\\.cpp$"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$tidy" -quiet -p "$build" -j "$jobs" "$files" >"$log" 2>&1; then
  grep -E "(warning|error):" "$log" | sort -u >&2 || cat "$log" >&2
  echo "clang-tidy found the above" >&2
  exit 1
fi
echo "clang-tidy: no findings"
