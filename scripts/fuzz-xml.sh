#!/usr/bin/env bash
# Fuzzes the fiscal XML parser and bindings with libFuzzer (clang-14 from the
# Debian packages) for a number of seconds (default 300). The seed corpus in
# tests/fuzz/corpus is read, not written: new inputs go to a work folder
# under the build folder, crashes to its artifacts/ folder.
#   scripts/fuzz-xml.sh [seconds] [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-300}
jobs=${2:-1}
out=$root/build-fuzz-xml
mkdir -p "$out/generated/fiscal_xml" "$out/work" "$out/artifacts"

for layout in src/fiscal_xml/layouts/*.layout; do
  python3 src/fiscal_xml/generator/gen_binding.py "$layout" "$out/generated/fiscal_xml"
done

CXX=${CXX:-clang++-14}
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -Isrc -I"$out/generated" -Itests/fiscal_xml $(pkg-config --cflags pugixml libxml-2.0))
"$CXX" "${flags[@]}" src/fiscal_xml/engine/*.cpp tests/fuzz/fuzz_fiscal_xml.cpp \
  $(pkg-config --libs pugixml libxml-2.0) -o "$out/fuzz_fiscal_xml"

# Run inside the build folder: parallel jobs write their logs to the current folder.
cd "$out"
./fuzz_fiscal_xml work "$root/tests/fuzz/corpus" \
  -dict="$root/tests/fuzz/fiscal_xml.dict" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix=artifacts/ -jobs="$jobs" -workers="$jobs" -print_final_stats=1
