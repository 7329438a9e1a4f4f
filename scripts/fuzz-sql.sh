#!/usr/bin/env bash
# Fuzzes the house SQL translator with libFuzzer (clang-14 from the Debian
# packages) for a number of seconds (default 300). The seed corpus in
# tests/fuzz/sql_corpus is read, not written: new inputs go to a work folder
# under the build folder, crashes to its artifacts/ folder.
#   scripts/fuzz-sql.sh [seconds] [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-300}
jobs=${2:-1}
out=$root/build-fuzz-sql
mkdir -p "$out/work" "$out/artifacts"

CXX=${CXX:-clang++-14}
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -Isrc $(pkg-config --cflags Qt6Core sqlite3 libpq))
# The translator masks connection strings in its messages with libpq's parser.
"$CXX" "${flags[@]}" src/platform/data/sql/*.cpp src/platform/data/connection_string.cpp src/platform/util/tdatetime.cpp src/platform/util/format.cpp \
  src/platform/util/decimal.cpp src/platform/util/strings.cpp tests/fuzz/fuzz_sql_translator.cpp \
  $(pkg-config --libs Qt6Core sqlite3 libpq) -o "$out/fuzz_sql_translator"

# Statements longer than a few kilobytes say nothing new to the translator
# and slow each run down.
cd "$out"
./fuzz_sql_translator work "$root/tests/fuzz/sql_corpus" \
  -dict="$root/tests/fuzz/sql.dict" -max_total_time="$seconds" -max_len=1024 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix=artifacts/ -jobs="$jobs" -workers="$jobs" -print_final_stats=1
