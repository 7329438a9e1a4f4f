#!/usr/bin/env bash
# Installs what is missing, builds the release of the host, the module it
# loads and the demo's outside services (tests and benchmarks are
# scripts/test.sh's) and runs the host on the embedded default database.
# Arguments go to the host. The build writes to build/release/build.log, so
# that what the terminal shows is the host's own output.
#
# For the workbench (the default command), the e-document manager's
# entries (edoc ...) and the point of sale's coupons (cupom ...) the demo's
# services start first on
# 127.0.0.1 (each company's e-document manager and a SEFAZ, the tests' own
# fakes fed from the database) and the host is pointed at them; they stop
# when the host ends, also on Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
log=build/release/build.log
mkdir -p build/release
echo "Compilando a versão release (registro em $log)..." >&2
if ! bash scripts/build.sh release notaentrada-host notaentrada-demo-servicos >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "A compilação falhou; o registro completo está em $log" >&2
  exit 1
fi
# The main job: the workbench on the demo database (without a display the
# host says so and writes a picture of the window instead).
if [ $# -eq 0 ]; then
  set -- workbench
fi
host=build/release/host/notaentrada-host
services=build/release/demo_servicos/notaentrada-demo-servicos

# The database the host opens: --db's, else the embedded one.
data="${XDG_DATA_HOME:-$HOME/.local/share}/notaentrada"
db="sqlite:$data/notaentrada.db"
with_services=
previous=
command=
for arg in "$@"; do
  [ "$previous" = --db ] && db=$arg
  # The command is the first word that is no option nor the value of the
  # host's own --db or --module, which come before it.
  if [ -z "$command" ] && [ "$previous" != --db ] && [ "$previous" != --module ] && [ "${arg#--}" = "$arg" ]; then
    command=$arg
  fi
  { [ "$arg" = --help ] || [ "$arg" = -h ]; } && [ -z "$command" ] && command=help
  previous=$arg
done
case "$command" in
  "" | workbench | edoc | cupom) with_services=1 ;;  # no command: the host opens the workbench
esac
# The demo's certificates first: a new demo database signs its documents
# with them.
"$services" --certificados "$data/demo-servicos"
if [ -z "$with_services" ]; then
  exec "$host" "$@"
fi

# The embedded database is made on first use; the services read it, so it
# is made before them.
if [ "$db" = "sqlite:$data/notaentrada.db" ] && [ ! -e "$data/notaentrada.db" ]; then
  "$host" init-db >/dev/null
fi
environment=$(mktemp)
"$services" "$db" "$data/demo-servicos" "$environment" &
running=$!
stop_services() {
  kill "$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
  rm -f "$environment"
}
trap stop_services EXIT
trap 'exit 130' INT TERM
# The services write the environment once they listen (the first start also
# makes the demo's certificates, a few seconds).
for _ in $(seq 1 300); do
  [ -s "$environment" ] && break
  kill -0 "$running" 2>/dev/null || break
  sleep 0.1
done
if [ -s "$environment" ]; then
  # shellcheck disable=SC1090
  . "$environment"
else
  echo "Os serviços de demonstração não iniciaram: a janela abre sem o manager e-Doc e a SEFAZ de demonstração." >&2
fi
"$host" "$@"
