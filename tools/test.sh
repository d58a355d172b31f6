#!/usr/bin/env bash
# Builds Tabulo and runs every test, headless, with a private D-Bus session
# and an unlocked keyring so that the credential store is the real one.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
build=${TABULO_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TABULO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- bash -c '
  # An empty password unlocks a fresh login keyring for this session only.
  eval "$(printf "\n" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
  ctest --test-dir "$0" --output-on-failure -j"$(nproc)"
' "$build"
