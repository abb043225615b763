#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything with warnings as errors,
# and runs every test: the native programs under pseudo-terminals, with files and pipes,
# and the .COM programs in DOSBox.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ binutils googletest libgtest-dev strace dosbox musl-tools \
  g++-mingw-w64-x86-64-posix wine64
# The DOS tests fail rather than skip when DOSBox is missing, even outside CI.
export CI="${CI:-true}"
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
