#!/usr/bin/env bash
# Makes the release packages from a configured build and checks what they hold; installs
# the Debian package into a scratch root and runs the programs from there.
#
#   packages_test.sh BUILD_DIR NATIVE_FOLDER STATIC(ON|OFF) DOS(ON|OFF) WINDOWS(ON|OFF)
set -euo pipefail
build=$1 native=$2 static=$3 dos=$4 windows=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...: runs COMMAND, and counts a failure if it fails
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
on() { [ "$1" = ON ] || [ "$1" = TRUE ] || [ "$1" = 1 ]; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
archive=$(ls "$work"/out/*.tar.gz)
deb=$(ls "$work"/out/*.deb)

# The archive: under one folder named as the archive is, a folder for each platform, the
# manual pages and the README.
expected=(README.md "$native/greet" "$native/keygreet" man/greet.1 man/keygreet.1)
on "$dos" && expected+=(dos/greet.com dos/keygreet.com)
on "$windows" && expected+=(windows/greet.exe windows/keygreet.exe)
top=$(basename "$archive" .tar.gz)
tar -tzf "$archive" | grep -v '/$' | sort >"$work/archive.list"
printf "$top/%s\n" "${expected[@]}" | sort >"$work/archive.expected"
check "the archive holds exactly the expected files" diff "$work/archive.expected" "$work/archive.list"

# The Debian package: the programs in /usr/bin, the manual pages compressed, and the
# control fields that a user and apt look at.
dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sort >"$work/deb.list"
printf '%s\n' ./usr/bin/greet ./usr/bin/keygreet ./usr/share/man/man1/greet.1.gz \
  ./usr/share/man/man1/keygreet.1.gz | sort >"$work/deb.expected"
check "the Debian package holds exactly the expected files" diff "$work/deb.expected" "$work/deb.list"
for field in Package Version Architecture Maintainer Description; do
  check "the Debian package has a $field field" test -n "$(dpkg-deb -f "$deb" "$field")"
done
check "the architecture is this machine's" \
  test "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)"
if on "$static"; then
  check "static programs depend on nothing" test -z "$(dpkg-deb -f "$deb" Depends)"
fi

dpkg -x "$deb" "$work/root"
root=$work/root
check "the manual pages are gzip files" gzip -t "$root"/usr/share/man/man1/*.1.gz
if on "$static"; then
  for program in greet keygreet; do
    check "$program is linked statically" \
      sh -c "! readelf -d '$root/usr/bin/$program' 2>/dev/null | grep -q NEEDED"
  done
fi
"$root/usr/bin/greet" >"$work/greet.out"
check "greet from the package writes its greeting" test "$(cat "$work/greet.out")" = "My first Program"
printf 'ab' >"$work/keys"
"$root/usr/bin/keygreet" <"$work/keys" >"$work/keygreet.out"
check "keygreet from the package writes its greeting" \
  test "$(cat "$work/keygreet.out")" = "My First Program"

[ "$failures" -eq 0 ]
