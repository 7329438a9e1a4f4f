#!/usr/bin/env bash
# Configures (once) and builds one preset (debug or release; default debug).
# A configured build folder is not configured again: the build re-runs CMake
# by itself when a CMakeLists.txt changes, and otherwise touches nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET=${1:-debug}
[ -f "build/$PRESET/CMakeCache.txt" ] || cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
