#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need.
# Packages are named by their real Debian names (never a virtual name, which
# dpkg never reports installed), so once everything is there a run asks for
# no root, no network and no package lock: it only reads dpkg's list.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-translations-l10n  # Qt's own dialogs and calendars in the user's language
  qt6-httpserver-dev qt6-websockets-dev qt6-serialport-dev qt6-svg-dev libxkbcommon-dev
  libsqlite3-dev libpq-dev
  libpugixml-dev libxml2-dev libxmlsec1-dev libssl-dev
  libcurl4-openssl-dev  # the e-mail client speaks SMTP through libcurl, on OpenSSL like Qt's TLS
  libxlsxwriter-dev libqpdf-dev libzip-dev zlib1g-dev libjpeg-dev
  libzint-dev libqrencode-dev
  nlohmann-json3-dev
  poppler-utils qpdf unzip xdg-utils
  zbar-tools  # tests read the printed bar codes back with zbarimg
  xmlsec1  # tests verify every signed message as sent with the xmlsec1 tool, apart from the module's signing
  fonts-liberation2  # the reports print in Liberation Sans (Arial's widths)
  clang-14 libclang-rt-14-dev lld-14  # the sanitizer build: clang compiles it in half the time, lld links it
  postgresql-15 postgresql-client-15
  libreoffice-writer-nogui  # converts filled office copies to PDF for printing, legacy .doc/.rtf models to .docx
  libcups2-dev cups cups-bsd  # office models print through CUPS; the tests run a private queue that writes files
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO="sudo"
  else
    echo "install-deps: faltam os pacotes: ${missing[*]}" >&2
    echo "Instale-os como root (ou com sudo) e rode de novo:" >&2
    echo "  sudo apt-get update && sudo apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi
echo "install-deps: instalando ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
