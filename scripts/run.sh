#!/usr/bin/env bash
# Installs what is missing, builds the release and runs the host on the
# embedded default database. Extra arguments go to the host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
# The main job: the workbench on the demo database. Without a display the
# window cannot be shown, so the host reports the handshake instead.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "(no display: running offscreen)" >&2
  export QT_QPA_PLATFORM=offscreen
  [ $# -gt 0 ] || set -- status
fi
[ $# -gt 0 ] || set -- workbench
exec build/release/host/notaentrada-host "$@"
