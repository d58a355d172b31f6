#!/usr/bin/env bash
# Builds Tabulo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tabulo -j"$(nproc)"
exec build/tabulo "$@"
