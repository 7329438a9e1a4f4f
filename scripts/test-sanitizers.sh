#!/usr/bin/env bash
# The tests again under AddressSanitizer and UBSan (CMake preset asan): every
# test on SQLite and the database tests on PostgreSQL, where any sanitizer
# report fails the test; then a short bounded libFuzzer run of each fuzz
# target (the fiscal XML bindings, the SQL translator, the TX2 lot and SEFAZ
# answer readers), side by side.
# Each phase prints its elapsed time as it ends.
#   NE_TEST_PG        the PostgreSQL server (scripts/test.sh starts one)
#   NE_TEST_JOBS      tests run at once (default: one more than the cores, so
#                     a core is never idle while a test waits on a fake)
#   NE_FUZZ_SECONDS   seconds per fuzz target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/phase.sh

phase "configure" eval "cmake --preset asan >/dev/null"
phase "build" cmake --build --preset asan

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
if [ -z "${NE_TEST_PG:-}" ]; then
  NE_TEST_PG=$(bash scripts/start-postgres.sh)
fi
export NE_TEST_PG

JOBS=${NE_TEST_JOBS:-$(( $(nproc) + 1 ))}
echo "== tests under the sanitizers on SQLite"
phase "SQLite tests" env NE_TEST_BACKEND=sqlite ctest --preset asan -j "$JOBS"
echo "== database tests under the sanitizers on PostgreSQL ($NE_TEST_PG)"
phase "PostgreSQL tests" env NE_TEST_BACKEND=postgres ctest --preset asan -j "$JOBS" -L db

seconds=${NE_FUZZ_SECONDS:-60}
echo "== fuzzing the fiscal XML bindings, the SQL translator and the e-document readers for ${seconds}s each, side by side"
phase "fuzz" fuzz_all "$seconds"
