#!/usr/bin/env bash
# Builds the script fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it with
# a seed corpus cut from the .vbs tests.
#   fuzz/build_and_run.sh [seconds]     default 60; extra libFuzzer flags via FUZZ_FLAGS
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
out="${FUZZ_OUT:-$root/build/fuzz}"
secs="${1:-60}"
mkdir -p "$out/corpus" "$out/artifacts"

# No -DNDEBUG: the interpreter's asserts (slots inside the frame, frame depth, reference
# counts) stay on while fuzzing.
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src/script" "$root"/src/script/*.cpp "$here/script_fuzzer.cpp" \
  $(pkg-config --cflags --libs libpcre2-8) \
  -o "$out/script_fuzzer"

# Seeds: every test case of the .vbs files (cases are separated by "'===" lines).
for f in "$root"/tests/script/vbs/*.vbs; do
  base="$(basename "$f" .vbs)"
  awk -v dir="$out/corpus" -v base="$base" '
    BEGIN { n = 0; file = dir "/" base "_" n ".vbs" }
    /^'"'"'===/ { n++; file = dir "/" base "_" n ".vbs"; next }
    { print > file }' "$f"
done

UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
"$out/script_fuzzer" "$out/corpus" -dict="$here/script.dict" -max_total_time="$secs" \
  -timeout=10 -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$out/artifacts/" \
  -print_final_stats=1 ${FUZZ_FLAGS:-}
