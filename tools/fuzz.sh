#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time from its seed
# corpus (tests/fuzz/corpus/<target>), several at once. Exits non-zero on any
# finding; the failing input is kept under <build>/findings/<target>/.
#   TABULO_FUZZ_BUILD_DIR  build folder (build-fuzz)
#   TABULO_FUZZ_SECONDS    seconds per target (180)
#   TABULO_FUZZ_TARGETS    targets to run (every fuzz_<target> the build makes)
#   TABULO_FUZZ_JOBS       targets run at once (the number of processors)
# A target's libFuzzer flags (-max_len ...) come from
# tests/fuzz/options/<target>.options, one a line, and its dictionary from
# tests/fuzz/dictionaries/<target>.dict, each when present.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
build=${TABULO_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${TABULO_FUZZ_SECONDS:-180}
jobs=${TABULO_FUZZ_JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULO_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)" --target tabulo_fuzzers

targets=${TABULO_FUZZ_TARGETS:-}
if [ -z "$targets" ]; then
  for program in "$build"/tests/fuzz/fuzz_*; do
    [ -f "$program" ] && [ -x "$program" ] && targets="$targets ${program##*/fuzz_}"
  done
fi

export QT_QPA_PLATFORM=offscreen
asan=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# Runs one target; its exit status is the fuzzer's.
fuzz() {
  local target=$1
  # New inputs go to a working corpus in the build folder, never into the
  # committed seeds.
  local work="$build/fuzz-corpus/$target" findings="$build/findings/$target"
  mkdir -p "$work" "$findings"
  local flags=()
  if [ -f "tests/fuzz/options/$target.options" ]; then
    while read -r flag; do
      [ -n "$flag" ] && [ "${flag#\#}" = "$flag" ] && flags+=("$flag")
    done <"tests/fuzz/options/$target.options"
  fi
  [ -f "tests/fuzz/dictionaries/$target.dict" ] && flags+=("-dict=tests/fuzz/dictionaries/$target.dict")
  # The toolkit's JSON leak (tools/lsan.supp) is recognised only with full
  # stacks, which cost too much speed for the other targets.
  local options=$asan
  case $target in cloudanswer|steps) options=$asan:fast_unwind_on_malloc=0 ;; esac
  ASAN_OPTIONS=$options "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "${flags[@]}" \
    "$work" "tests/fuzz/corpus/$target" >"$build/fuzz-$target.log" 2>&1
}

# Up to $jobs targets at once; each leaves its exit status beside its log.
running=0
for target in $targets; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  (
    status=0
    fuzz "$target" || status=$?
    echo "$status" >"$build/fuzz-$target.status"
  ) &
  running=$((running + 1))
done
wait

status=0
for target in $targets; do
  log="$build/fuzz-$target.log"
  if [ "$(cat "$build/fuzz-$target.status")" = 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$target: no finding in ${runs:-?} executions ($(grep -m1 '^Done ' "$log" || true))"
  else
    echo "fuzz_$target: FINDING, input kept in $build/findings/$target (log $log):"
    tail -n 60 "$log"
    status=1
  fi
done
exit $status
