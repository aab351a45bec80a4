#!/usr/bin/env bash
# Plays the checkout as a new player would on a fresh Debian machine: a minimal Debian root made
# by debootstrap in ROOT (made anew), the committed tree copied into it, then ./play with the
# keys that leave the demo; it prints what scripts/deps.sh play said it installs and the exit
# code. Needs root, debootstrap and the Debian mirror; takes some minutes. Not part of ./test.
#   scripts/clean_play_check.sh ROOT [SUITE]
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:?usage: scripts/clean_play_check.sh ROOT [SUITE]}
suite=${2:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null; then
  echo "run this as root, with debootstrap installed (apt-get install debootstrap)" >&2
  exit 2
fi
rm -rf "$root"
debootstrap --variant=minbase "$suite" "$root" >"$root.log" 2>&1 || { tail "$root.log" >&2; exit 1; }
mkdir -p "$root/src"
git archive HEAD | tar -x -C "$root/src"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
status=0
printf '\r\r\rexit\r' | chroot "$root" env HOME=/root sh -c 'cd /src && ./play' >"$root/play.out" 2>&1 ||
  status=$?
grep -A1 "^scripts/deps.sh play installs" "$root/play.out" || true
if grep -q "Good night" "$root/play.out"; then echo "the demo played"; else echo "the demo did not play"; fi
echo "./play ended with $status (the whole output: $root/play.out)"
exit "$status"
