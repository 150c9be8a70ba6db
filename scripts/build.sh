#!/usr/bin/env bash
# Configures and builds one build folder.
#   scripts/build.sh [release|debug|sanitize|fuzz]   (default: debug, i.e. RelWithDebInfo with tests)
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-debug}"
jobs="${JOBS:-$(nproc)}"

case "$kind" in
  debug)    dir=build;          args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  release)  dir=build-release;  args=(-DCMAKE_BUILD_TYPE=Release -DVESKAR_TESTS=OFF -DVESKAR_BENCH=OFF) ;;
  sanitize) dir=build-sanitize; args=(-DCMAKE_BUILD_TYPE=Debug -DVESKAR_SANITIZE=ON -DVESKAR_BENCH=OFF) ;;
  fuzz)     dir=build-fuzz;     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKAR_FUZZ=ON -DVESKAR_TESTS=OFF
                                      -DVESKAR_BENCH=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  *) echo "usage: $0 [release|debug|sanitize|fuzz]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
echo "$dir"
