#!/usr/bin/env bash
# Builds every program (greet and keygreet statically linked against musl and dynamically
# against the system's C library, greet.com and keygreet.com, greet.exe and keygreet.exe),
# then runs the two that a user installs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ binutils musl-tools g++-mingw-w64-x86-64-posix
cmake --preset release >/dev/null
cmake --build --preset release

bin=build/release/bin
[ -x "$bin/static/greet" ] && bin=$bin/static
echo "--- $bin/greet:"
"$bin/greet"
echo
echo "--- $bin/keygreet (press a key, then another):"
"$bin/keygreet"
echo
