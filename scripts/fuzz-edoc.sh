#!/usr/bin/env bash
# Fuzzes the TX2 lot reader and the readers of SEFAZ's answers with libFuzzer
# (clang-14 from the Debian packages) for a number of seconds (default 300).
# The seed corpus in tests/fuzz/edoc_corpus is read, not written: new inputs
# go to a work folder under the build folder, crashes to its artifacts/ folder.
#   scripts/fuzz-edoc.sh [seconds] [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-300}
jobs=${2:-1}
out=$root/build-fuzz-edoc
mkdir -p "$out/work" "$out/artifacts"

CXX=${CXX:-clang++-14}
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -Isrc $(pkg-config --cflags Qt6Core pugixml))
"$CXX" "${flags[@]}" src/edoc/nativo/lote_tx2.cpp src/edoc/retornos_sefaz.cpp tests/fuzz/fuzz_edoc_leitores.cpp \
  $(pkg-config --libs Qt6Core pugixml) -o "$out/fuzz_edoc_leitores"

cd "$out"
./fuzz_edoc_leitores work "$root/tests/fuzz/edoc_corpus" \
  -dict="$root/tests/fuzz/edoc.dict" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix=artifacts/ -jobs="$jobs" -workers="$jobs" -print_final_stats=1
