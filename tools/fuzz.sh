#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time from its seed
# corpus (tests/fuzz/corpus/<target>). Exits non-zero on any finding; the
# failing input is kept under <build>/findings/<target>/.
#   TABULO_FUZZ_BUILD_DIR  build folder (build-fuzz)
#   TABULO_FUZZ_SECONDS    seconds per target (60)
#   TABULO_FUZZ_TARGETS    targets to run (datafile unzip cloudanswer steps)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
build=${TABULO_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${TABULO_FUZZ_SECONDS:-60}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULO_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)" --target tabulo_fuzzers

export QT_QPA_PLATFORM=offscreen
asan=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
status=0
for target in ${TABULO_FUZZ_TARGETS:-datafile unzip cloudanswer steps}; do
  # New inputs go to a working corpus in the build folder, never into the
  # committed seeds.
  work="$build/fuzz-corpus/$target"
  findings="$build/findings/$target"
  log="$build/fuzz-$target.log"
  mkdir -p "$work" "$findings"
  # The toolkit's JSON leak (tools/lsan.supp) is recognised only with full
  # stacks, which cost too much speed for the other targets.
  export ASAN_OPTIONS=$asan
  case $target in cloudanswer|steps) ASAN_OPTIONS=$asan:fast_unwind_on_malloc=0 ;; esac
  if "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" "tests/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$target: no finding in ${runs:-?} executions ($(grep -m1 '^Done ' "$log" || true))"
  else
    echo "fuzz_$target: FINDING, input kept in $findings (log $log):"
    tail -n 60 "$log"
    status=1
  fi
done
exit $status
