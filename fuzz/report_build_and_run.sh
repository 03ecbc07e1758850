#!/usr/bin/env bash
# Builds the report template fuzzer with clang (libFuzzer, AddressSanitizer, UBSan; Qt
# itself is the system's uninstrumented build) and runs it with the test templates as seeds.
#   fuzz/report_build_and_run.sh [seconds]     default 60; extra libFuzzer flags via FUZZ_FLAGS
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
out="${FUZZ_OUT:-$root/build/fuzz-report}"
secs="${1:-60}"
mkdir -p "$out/corpus" "$out/artifacts"

# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fPIC \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" $(pkg-config --cflags Qt6Gui Qt6Core xlsxwriter) \
  "$root"/src/platform/report/{cursor,expression,template,report,render}.cpp "$here/report_fuzzer.cpp" \
  $(pkg-config --libs Qt6Gui Qt6Core xlsxwriter) -o "$out/report_fuzzer"

cp "$root"/tests/data/report/*.fr3 "$out/corpus/"

LSAN_OPTIONS=suppressions="$here/report_lsan.supp" \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
ASAN_OPTIONS=detect_leaks=${DETECT_LEAKS:-1}:allocator_may_return_null=1 \
"$out/report_fuzzer" "$out/corpus" -dict="$here/report.dict" -max_total_time="$secs" \
  -timeout=10 -rss_limit_mb=2048 -max_len=8192 -artifact_prefix="$out/artifacts/" \
  -print_final_stats=1 ${FUZZ_FLAGS:-}
