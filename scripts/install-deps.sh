#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-httpserver-dev qt6-websockets-dev qt6-serialport-dev libqt6svg6-dev libxkbcommon-dev
  libsqlite3-dev libpq-dev
  libpugixml-dev libxml2-dev libxmlsec1-dev libssl-dev
  libxlsxwriter-dev libqpdf-dev libzip-dev zlib1g-dev libjpeg-dev
  libzint-dev libqrencode-dev
  nlohmann-json3-dev
  poppler-utils unzip xdg-utils
  clang-14 libclang-rt-14-dev
  postgresql-15 postgresql-client-15
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
