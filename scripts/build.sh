#!/usr/bin/env bash
# Configures and builds one preset (debug, release or asan; default debug):
# every target, or only the targets named after it.
# Configuring again writes no file whose content is the same, so a build
# with nothing changed rebuilds nothing.
#   scripts/build.sh [PRESET [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET=${1:-debug}
shift || true
cmake --preset "$PRESET" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset "$PRESET" --target "$@"
else
  cmake --build --preset "$PRESET"
fi
