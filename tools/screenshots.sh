#!/usr/bin/env bash
# Takes the README's pictures (docs/*.png) of the window on the example
# files, on a virtual X display, with settings of its own so that the user's
# window size and column order do not show; commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
build=${TABULO_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target make_screenshots -j"$(nproc)"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p docs
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$build/make_screenshots" examples docs
