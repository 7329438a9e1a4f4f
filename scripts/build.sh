#!/usr/bin/env bash
# Configures and builds one preset (debug or release; default debug).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET=${1:-debug}
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
