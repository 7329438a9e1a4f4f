#!/usr/bin/env bash
# Builds one libFuzzer target (clang-14 from the Debian packages) and fuzzes
# it for a number of seconds (default 300):
#   xml   the fiscal XML parser and bindings (seed corpus tests/fuzz/corpus)
#   sql   the house SQL translator (tests/fuzz/sql_corpus)
#   edoc  the TX2 lot reader and the readers of SEFAZ's answers
#         (tests/fuzz/edoc_corpus)
# The seed corpus is read, not written: new inputs go to a work folder under
# build-fuzz-<target>, crashes to its artifacts/ folder.
#   scripts/fuzz.sh TARGET [seconds] [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
target=${1:?"uso: scripts/fuzz.sh xml|sql|edoc [segundos] [jobs]"}
seconds=${2:-300}
jobs=${3:-1}
out=$root/build-fuzz-$target
mkdir -p "$out/work" "$out/artifacts"

CXX=${CXX:-clang++-14}
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)
case "$target" in
  xml)
    mkdir -p "$out/generated/fiscal_xml"
    for layout in src/fiscal_xml/layouts/*.layout; do
      python3 src/fiscal_xml/generator/gen_binding.py "$layout" "$out/generated/fiscal_xml"
    done
    program=fuzz_fiscal_xml corpus=corpus dict=fiscal_xml.dict max_len=65536
    "$CXX" "${flags[@]}" -I"$out/generated" -Itests/fiscal_xml $(pkg-config --cflags pugixml libxml-2.0) \
      src/fiscal_xml/engine/*.cpp tests/fuzz/fuzz_fiscal_xml.cpp \
      $(pkg-config --libs pugixml libxml-2.0) -o "$out/$program"
    ;;
  sql)
    # Statements longer than a few kilobytes say nothing new to the
    # translator and slow each run down. It masks connection strings in its
    # messages with libpq's parser.
    program=fuzz_sql_translator corpus=sql_corpus dict=sql.dict max_len=1024
    "$CXX" "${flags[@]}" $(pkg-config --cflags Qt6Core sqlite3 libpq) \
      src/platform/data/sql/*.cpp src/platform/data/connection_string.cpp src/platform/util/tdatetime.cpp \
      src/platform/util/format.cpp src/platform/util/decimal.cpp src/platform/util/strings.cpp \
      tests/fuzz/fuzz_sql_translator.cpp $(pkg-config --libs Qt6Core sqlite3 libpq) -o "$out/$program"
    ;;
  edoc)
    program=fuzz_edoc_leitores corpus=edoc_corpus dict=edoc.dict max_len=8192
    "$CXX" "${flags[@]}" $(pkg-config --cflags Qt6Core pugixml) \
      src/edoc/nativo/lote_tx2.cpp src/edoc/retornos_sefaz.cpp tests/fuzz/fuzz_edoc_leitores.cpp \
      $(pkg-config --libs Qt6Core pugixml) -o "$out/$program"
    ;;
  *)
    echo "alvo de fuzzing desconhecido: $target (xml, sql ou edoc)" >&2
    exit 2
    ;;
esac

# Run inside the build folder: parallel jobs write their logs to the current folder.
cd "$out"
"./$program" work "$root/tests/fuzz/$corpus" \
  -dict="$root/tests/fuzz/$dict" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix=artifacts/ -jobs="$jobs" -workers="$jobs" -print_final_stats=1
