#!/usr/bin/env bash
# Configures and builds one preset (debug or release; default debug).
# Configuring again writes no file whose content is the same, so a build
# with nothing changed rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET=${1:-debug}
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
