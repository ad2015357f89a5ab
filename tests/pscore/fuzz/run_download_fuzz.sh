#!/usr/bin/env bash
# Runs the download fuzz target for the given seconds, seeded with the crafted fonts that the seed
# writer makes and with the given font files.
#   run_download_fuzz.sh <fuzzer> <work folder> <seconds> <seed writer> <seed font>...
set -euo pipefail
fuzzer=$1 work=$2 seconds=$3 writer=$4
shift 4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
"$writer" "$work/seeds"
for f in "$@"; do
  [[ -r "$f" ]] && cp "$f" "$work/seeds/"
done
exec "$fuzzer" -max_total_time="$seconds" -max_len=600000 -timeout=20 -rss_limit_mb=4096 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" "$work/seeds"
