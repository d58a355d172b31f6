#!/usr/bin/env bash
# Redraws the pictures of the resource bundle into rc/img (commit the result).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TABULO_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target draw_images -j"$(nproc)"
QT_QPA_PLATFORM=offscreen "$build/draw_images" rc/img
