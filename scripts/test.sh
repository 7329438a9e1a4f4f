#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: all of them on the
# embedded SQLite database, then the database tests again on PostgreSQL; then
# the same under AddressSanitizer and UBSan with short fuzz runs
# (scripts/test-sanitizers.sh; NE_SKIP_SANITIZERS=1 leaves that stage out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh debug

export QT_QPA_PLATFORM=offscreen
if [ -z "${NE_TEST_PG:-}" ]; then
  NE_TEST_PG=$(bash scripts/start-postgres.sh)
fi
export NE_TEST_PG

JOBS=$(nproc)
echo "== tests on SQLite"
NE_TEST_BACKEND=sqlite ctest --preset debug -j "$JOBS"
echo "== database tests on PostgreSQL ($NE_TEST_PG)"
NE_TEST_BACKEND=postgres ctest --preset debug -j "$JOBS" -L db

if [ "${NE_SKIP_SANITIZERS:-0}" != 1 ]; then
  bash scripts/test-sanitizers.sh
fi
