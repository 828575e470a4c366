#!/usr/bin/env bash
# Fuzzes the stream decoder, then the raw line file's reader, each for a bounded time, and fails
# on any finding. New inputs go to a
# working corpus in the build folder, so the committed seeds stay as they are; a finding is kept
# in BUILD/findings for replaying (BUILD/stream_fuzzer FILE). MORQA_FUZZ_EVERY_BYTE=1 in the
# environment checks the model after every byte: slower, and it names the byte where a frame was
# drawn early.
set -euo pipefail
build=${1:?usage: run-fuzzer.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run-fuzzer.sh BUILD_DIR SECONDS}
seeds="$(dirname "$0")/corpus"

mkdir -p "$build/corpus" "$build/findings"
# A full 320 x 240 frame is 76,805 bytes; a little more lets two frames meet in one input.
"$build/stream_fuzzer" -max_total_time="$seconds" -max_len=80000 -timeout=20 -rss_limit_mb=2048 \
  -dict="$(dirname "$0")/stream.dict" -print_final_stats=1 -artifact_prefix="$build/findings/" "$build/corpus" "$seeds"

mkdir -p "$build/raw_corpus"
exec "$build/raw_reader_fuzzer" -max_total_time="$seconds" -max_len=140000 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/findings/raw-" "$build/raw_corpus" "$(dirname "$0")/raw_corpus"
