#!/usr/bin/env bash
# What the built programs need at run time: the dynamic ones the C library alone, the
# static ones nothing, the Windows ones only KERNEL32.dll and msvcrt.dll, which every
# Windows has. Nothing of the C++ runtime, anywhere.
#
#   linkage_test.sh PROGRAM_DIR STATIC_PROGRAM_DIR|"" OBJDUMP_FOR_WINDOWS|""
set -euo pipefail
programs=$1 static=$2 objdump=$3
failures=0
expect() {  # expect WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok: $1"; else
    echo "FAILED: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
needed() { readelf -dW "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' '; }

for name in greet keygreet; do
  expect "$name needs only the C library" "libc.so.6 " "$(needed "$programs/$name")"
  if [ -n "$static" ]; then
    expect "static $name needs no library" "" "$(needed "$static/$name")"
    expect "static $name has no dynamic loader" "" \
      "$(readelf -lW "$static/$name" | grep -o 'Requesting program interpreter' || true)"
  fi
  if [ -n "$objdump" ]; then
    expect "$name.exe imports only the system's DLLs" "KERNEL32.dll msvcrt.dll " \
      "$("$objdump" -p "$programs/$name.exe" | sed -n 's/.*DLL Name: //p' | sort | tr '\n' ' ')"
  fi
done
[ "$failures" -eq 0 ]
