#!/usr/bin/env bash
# Makes the Debian package and the .tar.gz of BUILD_DIR with CPack and checks them: the files
# each holds (the same in both), the Debian package's fields and dependencies (every library a
# program or module links belongs to a package it depends on), its copyright file, and the
# programs run from an unpacked copy of each. Exit code 77 (skipped) without dpkg-deb.
#   tests/package_check.sh BUILD_DIR WORK_DIR VERSION WINDOW WEB
set -euo pipefail
build=$1
work=$2
version=$3
window=$4 # 1 when the build has the window module
web=$5    # ON when the build has the web page
command -v dpkg-deb >/dev/null 2>&1 || exit 77
failed=0
fail() {
  echo "$*" >&2
  failed=1
}

rm -rf "$work"
mkdir -p "$work"
if ! (cd "$build" && cpack -G "DEB;TGZ" -B "$work" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$work/vellumor_${version}_$(dpkg --print-architecture).deb
tgz=$work/vellumor-$version-Linux.tar.gz
if [ ! -f "$deb" ] || [ ! -f "$tgz" ]; then
  ls "$work" >&2
  fail "no $deb or no $tgz"
  exit 1
fi

# The files, without the folders: the Debian package's under /usr, the .tar.gz's under its
# top folder.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort >"$work/deb.files"
tar -tzvf "$tgz" | awk '$1 !~ /^d/ {print $6}' | sed 's|^[^/]*/||' | sort >"$work/tgz.files"
diff "$work/deb.files" "$work/tgz.files" >&2 || fail "the two packages hold different files"
expected=(bin/vellumor bin/vellumor-effects bin/vellumor-fx bin/vellumor-tool
  lib/vellumor/vellumor-png.so share/man/man6/vellumor.6 share/man/man6/vellumor-effects.6
  share/man/man1/vellumor-tool.1 share/doc/vellumor/README.md share/doc/vellumor/authoring.md
  share/doc/vellumor/protocol.md share/doc/vellumor/LICENSE share/doc/vellumor/copyright
  share/vellumor/demo/SETUP.INI share/vellumor/demo/DEMO.TXT)
[ "$window" != 1 ] || expected+=(lib/vellumor/vellumor-window.so)
[ "$web" != ON ] || expected+=(share/vellumor/demo-web/index.html share/vellumor/web/index.html)
for file in "${expected[@]}"; do
  grep -qx "$file" "$work/deb.files" || fail "the package lacks $file"
done

# Its fields, and a dependency for every library that its programs and modules link.
[ "$(dpkg-deb -f "$deb" Package)" = vellumor ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
[ "$(dpkg-deb -f "$deb" Recommends)" = libedit2 ] ||
  fail "the package does not recommend libedit2, which reader mode opens at a terminal"
root=$work/root
dpkg-deb -x "$deb" "$root"
libraries=$(ldconfig -p)
for elf in "$root"/usr/bin/vellumor "$root"/usr/bin/vellumor-effects "$root"/usr/bin/vellumor-tool \
  "$root"/usr/lib/vellumor/*.so; do
  for library in $(objdump -p "$elf" | awk '$1 == "NEEDED" {print $2}'); do
    path=$(awk -v l="$library" '$1 == l {print $NF}' <<<"$libraries" | head -1)
    # (dpkg knows a library by the path it unpacked, in /lib or /usr/lib)
    package=$({ dpkg-query -S "$path" || dpkg-query -S "$(readlink -f "$path")"; } 2>/dev/null |
      sed -n '1s/:.*//p')
    [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
      fail "${elf#"$root"} links $library of $package, which Depends: $depends lacks"
  done
done
copyright=$root/usr/share/doc/vellumor/copyright
grep -q "^License: MIT$" "$copyright" || fail "the copyright file names no MIT license"
if ! grep -q "console-data" "$copyright" || ! grep -q "^License: GPL-2$" "$copyright"; then
  fail "the copyright file does not name the console fonts' terms"
fi

# The programs of each unpacked copy: the version, the demo checked, the demo played with the
# title (the effects program beside the engine, its PNG module in lib/vellumor).
tar -xzf "$tgz" -C "$work"
for bin in "$root/usr/bin" "$work/vellumor-$version-Linux/bin"; do
  [ "$("$bin/vellumor" --version)" = "vellumor $version" ] || fail "$bin/vellumor --version"
  "$bin/vellumor-tool" check "$bin/../share/vellumor/demo" | grep -qx "0 reports" ||
    fail "$bin/vellumor-tool check finds the installed demo unsound"
  rm -rf "$work/demo" "$work/vga"
  cp -r "$bin/../share/vellumor/demo" "$work/demo"
  out=$(printf '\r\rexit\r' | env VELLUMOR_CONSOLE=plain PATH=/nonexistent \
    VELLUMOR_VGA="dump:$work/vga" VELLUMOR_VGA_KEYS=20:1e,21:9e "$bin/vellumor" "$work/demo") ||
    fail "$bin/vellumor ended with $?"
  [[ "$out" == *"Good night"* && "$out" != *"Error executing"* ]] || fail "$bin/vellumor: $out"
  [ -f "$work/vga/before-fade.png" ] || fail "$bin/vellumor-effects wrote no picture"
  # The installed demo played where it stands, its folder read-only: the save lands in the
  # player's data folder.
  chmod a-w "$bin/../share/vellumor/demo"
  out=$(printf 'save here\r \rexit\r' | env VELLUMOR_CONSOLE=plain XDG_DATA_HOME="$work/data" \
    "$bin/vellumor" --no-effects "$bin/../share/vellumor/demo") || fail "$bin/vellumor ended with $?"
  chmod u+w "$bin/../share/vellumor/demo"
  [[ "$out" == *"Saved. Type LOAD"*"are kept in $work/data/vellumor/saves/demo-"* ]] ||
    fail "$bin/vellumor did not save the installed demo in the data folder: $out"
done
[ "$failed" -eq 0 ] && echo "$(basename "$deb") and $(basename "$tgz"): sound"
exit "$failed"
