#!/usr/bin/env bash
# Builds Tabulo and runs every test, headless, with a private D-Bus session
# and an unlocked keyring so that the credential store is the real one.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
build=${TABULO_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TABULO_CMAKE_ARGS:-} >/dev/null
# TABULO_BUILD_TARGET=tabulo_tests builds the test programs only.
cmake --build "$build" -j"$(nproc)" ${TABULO_BUILD_TARGET:+--target "$TABULO_BUILD_TARGET"}
export QT_QPA_PLATFORM=offscreen
# Read only by a sanitizer build (TABULO_CMAKE_ARGS=-DTABULO_SANITIZE=ON): stop
# at the first fault, and check leaks with full stacks so that the toolkit's
# own leaks are recognised by tools/lsan.supp.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The keyring daemon keeps its keyrings below the data folder. Left at the
# user's, every run on the machine (and every earlier one) would share one
# login keyring, and a test run beside another would find the entries it had
# just deleted back again; so each run gets a folder of its own.
keyrings=$(mktemp -d)
trap 'rm -rf "$keyrings"' EXIT
dbus-run-session -- bash -c '
  # An empty password unlocks a fresh login keyring for this session only.
  eval "$(printf "\n" | XDG_DATA_HOME="$1" gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
  ctest --test-dir "$0" --output-on-failure -j"$(nproc)"
' "$build" "$keyrings"
