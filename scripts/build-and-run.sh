#!/usr/bin/env bash
# Builds greet, keygreet, greet.com and keygreet.com, then runs the two native programs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ binutils
cmake --preset release >/dev/null
cmake --build --preset release

echo "--- greet:"
build/release/bin/greet
echo
echo "--- keygreet (press a key, then another):"
build/release/bin/keygreet
echo
