#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh              tests in build/
#   scripts/test.sh --sanitize   the same with AddressSanitizer + UndefinedBehaviorSanitizer in build-sanitize/
#   scripts/test.sh --tsan       the tests labelled tsan (concurrency, no GL driver) under ThreadSanitizer in build-tsan/
#   scripts/test.sh --fuzz       builds the fuzz targets with clang and runs each over its seed corpus for a
#                                bounded time (FUZZ_SECONDS, default 15); any crash, leak, sanitizer report or
#                                time-out fails the run
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

mode="${1:-}"
export ALSOFT_DRIVERS=null
jobs="${JOBS:-$(nproc)}"

if [ "$mode" = "--fuzz" ]; then
  dir=$(scripts/build.sh fuzz | tail -n 1)
  seconds="${FUZZ_SECONDS:-15}"
  # Every finding stops the target: the builds do not recover from undefined behaviour, and neither do
  # the runs; leaks are findings too.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  # Absolute paths: a target may change its working directory to keep the files it writes apart.
  artifacts="$PWD/$dir/artifacts"
  mkdir -p "$artifacts"
  failed=()
  for target in "$dir"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    # A fresh working corpus of the seeds alone each run, so the run's length does not grow with what
    # earlier runs found.
    corpus="$PWD/$dir/corpus/$name"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    [ -d "fuzz/corpus/$name" ] && cp fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
    echo "fuzz: $name for ${seconds}s"
    # -timeout: one input taking longer is a finding; the outer limit catches a run that hangs outside it.
    if ! timeout -k 10 $((seconds + 120)) "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
         -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$corpus"; then
      failed+=("$name")
    fi
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings in ${failed[*]} (inputs in $artifacts)" >&2
    exit 1
  fi
  exit 0
fi

if [ "$mode" = "--tsan" ]; then
  dir=$(scripts/build.sh tsan | tail -n 1)
  # A report ends the test with a failure (ThreadSanitizer's exit code), after every report is shown.
  export TSAN_OPTIONS="second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
  cd "$dir"
  ctest --output-on-failure --no-tests=error -j "$jobs" -L tsan
  exit 0
fi

case "$mode" in
  --sanitize) dir=$(scripts/build.sh sanitize | tail -n 1)
              export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1"
              export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
              export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
              # Mesa's driver threads leave dynamic thread-local records that the leak checker's tracer
              # cannot read (it crashes on them): for GL tests thread-local storage is not a leak root.
              gl_lsan="$LSAN_OPTIONS:use_tls=0" ;;
  "")         dir=$(scripts/build.sh debug | tail -n 1) ;;
  *) echo "usage: $0 [--sanitize|--tsan|--fuzz]" >&2; exit 2 ;;
esac

cd "$dir"
# Tests without a display run directly. Those labelled gl draw off screen and share one virtual X
# server; those labelled gl-x11 map windows, take focus or own the clipboard, which is global to the
# server, so they run one at a time (their ctest lock keeps them apart in any other run too). A test
# that reads what a window shows from the server starts an X server of its own.
ctest --output-on-failure -j "$jobs" -LE gl
xvfb() { LSAN_OPTIONS="${gl_lsan:-${LSAN_OPTIONS:-}}" xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }
if ctest -N -L gl -LE x11 | grep -q "Total Tests: [1-9]"; then
  xvfb ctest --output-on-failure -j "$jobs" -L gl -LE x11
fi
if ctest -N -L x11 | grep -q "Total Tests: [1-9]"; then
  xvfb ctest --output-on-failure -L x11
fi
