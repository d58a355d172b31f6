#!/usr/bin/env bash
# Checks that another CMake project can take Tabulo in with add_subdirectory()
# and build a program on its window library: a tiny outer project in a
# scratch folder builds one and starts it headless.
#   TABULO_SUBPROJECT_DIR  scratch folder (a new temporary one, removed after)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
source=$PWD
outer=${TABULO_SUBPROJECT_DIR:-}
if [ -z "$outer" ]; then
  outer=$(mktemp -d)
  trap 'rm -rf "$outer"' EXIT
fi
mkdir -p "$outer/src"
cat >"$outer/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(Outer LANGUAGES CXX)
add_subdirectory("$source" tabulo)
add_executable(outer main.cpp)
target_link_libraries(outer PRIVATE tabulo_core)
CMAKE
cat >"$outer/src/main.cpp" <<'CPP'
#include "app/mainwindow.h"
#include "rawtable/mainmodel.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindow window;
    std::printf("%d\n", window.PlaceholderModel()->columnCount());
    return 0;
}
CPP
cmake -S "$outer/src" -B "$outer/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$outer/build" -j"$(nproc)" --target outer >/dev/null
mkdir -p "$outer/home"
columns=$(HOME=$outer/home XDG_CONFIG_HOME=$outer/home/config XDG_DATA_HOME=$outer/home/data \
  QT_QPA_PLATFORM=offscreen "$outer/build/outer")
[ "$columns" = 50 ] || { echo "check-subproject: the outer program printed '$columns', not 50" >&2; exit 1; }
echo "check-subproject: an outer project builds on tabulo_core and starts its window"
