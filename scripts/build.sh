#!/usr/bin/env bash
# Configures and builds one build folder.
#   scripts/build.sh [release|debug|sanitize|tsan|fuzz]   (default: debug, i.e. RelWithDebInfo with tests)
# The tsan and fuzz folders build only what their runs use (the tests labelled tsan, the fuzz targets).
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-debug}"
jobs="${JOBS:-$(nproc)}"
# The four folders of a full test run compile every source four ways: a smaller cache evicts one for the next.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-15G}"
target=()

case "$kind" in
  debug)    dir=build;          args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  release)  dir=build-release;  args=(-DCMAKE_BUILD_TYPE=Release -DVESKAR_TESTS=OFF -DVESKAR_BENCH=OFF) ;;
  sanitize) dir=build-sanitize; args=(-DCMAKE_BUILD_TYPE=Debug -DVESKAR_SANITIZE=ON -DVESKAR_BENCH=OFF) ;;
  tsan)     dir=build-tsan;     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKAR_TSAN=ON -DVESKAR_BENCH=OFF)
            target=(--target tsan_tests) ;;
  fuzz)     dir=build-fuzz;     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKAR_FUZZ=ON -DVESKAR_TESTS=OFF
                                      -DVESKAR_BENCH=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
            target=(--target fuzz_targets) ;;
  *) echo "usage: $0 [release|debug|sanitize|tsan|fuzz]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
# The build's own lines go to stderr: callers keep stdout's last line, the folder, and a failing
# compiler's messages must still reach the log.
cmake --build "$dir" -j "$jobs" "${target[@]}" >&2
echo "$dir"
