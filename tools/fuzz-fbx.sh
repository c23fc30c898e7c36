#!/usr/bin/env bash
# Fuzzes the FBX reader for a bounded time (default 60 s) with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from a seed corpus of our own files.
# Usage: tools/fuzz-fbx.sh [SECONDS]   (needs clang and libclang-rt-14-dev)
# Builds in build-fuzz/; a crash leaves its input in build-fuzz/fuzz-artifacts/ and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVEX_FUZZ=ON -DTARVEX_SANITIZE=ON > /dev/null
cmake --build build-fuzz --target fbx_fuzz fbx_fuzz_seeds -j6 > /dev/null

# From build-fuzz/: the log.txt that the reader's logs create lands there, not in the repository.
cd build-fuzz
corpus=fuzz-corpus
artifacts=fuzz-artifacts
mkdir -p "$corpus" "$artifacts"
tests/scene/fbx_fuzz_seeds "$corpus"
# The show's scenes too, when a main build has generated them.
cp ../build/run/scenes/*.fbx "$corpus"/ 2>/dev/null || true

# Inputs as long as the largest seed (the show's scenes run to a few hundred kB) and at least 64 KiB,
# so every seed is fuzzed whole, its last records too.
max_len=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
max_len=$(( max_len > 65536 ? max_len : 65536 ))
# -timeout: any single input slower than 10 s is a hang; -rss_limit_mb: memory bounded by the input.
tests/scene/fbx_fuzz "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$artifacts/"
