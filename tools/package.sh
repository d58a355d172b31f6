#!/usr/bin/env bash
# Builds the Debian package tabulo_<version>_<arch>.deb into the checkout's
# top folder (or TABULO_PACKAGE_DIR). Its Depends field is read from the
# built programs by dpkg-shlibdeps. Install it with
#   sudo apt install ./tabulo_*.deb
#   TABULO_BUILD_DIR  build folder (build-package); an existing one, such as
#                     the test run's "build", is reused and only brought up to date
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --package
build=${TABULO_BUILD_DIR:-build-package}
out=${TABULO_PACKAGE_DIR:-$PWD}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TABULO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)" --target tabulo_programs
rm -f "$build"/tabulo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
mkdir -p "$out"
for deb in "$build"/tabulo_*.deb; do
  mv "$deb" "$out/"
  echo "$out/$(basename "$deb")"
done
