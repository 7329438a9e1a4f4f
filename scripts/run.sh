#!/usr/bin/env bash
# Installs what is missing, builds the release and runs the host on the
# embedded default database. Extra arguments go to the host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "(no display: running offscreen)" >&2
  export QT_QPA_PLATFORM=offscreen
fi
# The main job: the module synchronised with the host's session, showing what
# the handshake adopted (the workbench window takes its place once it exists).
[ $# -gt 0 ] || set -- status
exec build/release/host/notaentrada-host "$@"
