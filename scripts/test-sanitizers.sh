#!/usr/bin/env bash
# The tests again under AddressSanitizer and UBSan (CMake preset asan): every
# test on SQLite and the database tests on PostgreSQL, where any sanitizer
# report fails the test; then a short bounded libFuzzer run of each fuzz
# target (the fiscal XML bindings, the SQL translator).
#   NE_TEST_PG        the PostgreSQL server (scripts/test.sh starts one)
#   NE_FUZZ_SECONDS   seconds per fuzz target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/build.sh asan

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
if [ -z "${NE_TEST_PG:-}" ]; then
  NE_TEST_PG=$(bash scripts/start-postgres.sh)
fi
export NE_TEST_PG

JOBS=$(nproc)
echo "== tests under the sanitizers on SQLite"
NE_TEST_BACKEND=sqlite ctest --preset asan -j "$JOBS"
echo "== database tests under the sanitizers on PostgreSQL ($NE_TEST_PG)"
NE_TEST_BACKEND=postgres ctest --preset asan -j "$JOBS" -L db

seconds=${NE_FUZZ_SECONDS:-60}
echo "== fuzzing the fiscal XML bindings for ${seconds}s"
bash scripts/fuzz-xml.sh "$seconds"
echo "== fuzzing the SQL translator for ${seconds}s"
bash scripts/fuzz-sql.sh "$seconds"
