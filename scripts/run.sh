#!/usr/bin/env bash
# Installs what is missing, builds the release of the host and the module it
# loads (tests and benchmarks are scripts/test.sh's) and runs the host on the
# embedded default database. Arguments go to the host. The build writes to
# build/release/build.log, so that what the terminal shows is the host's own
# output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
log=build/release/build.log
mkdir -p build/release
echo "Compilando a versão release (registro em $log)..." >&2
if ! bash scripts/build.sh release notaentrada-host >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "A compilação falhou; o registro completo está em $log" >&2
  exit 1
fi
# The main job: the workbench on the demo database (without a display the
# host says so and writes a picture of the window instead).
if [ $# -eq 0 ]; then
  set -- workbench
fi
exec build/release/host/notaentrada-host "$@"
