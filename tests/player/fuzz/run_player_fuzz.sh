#!/usr/bin/env bash
# Runs the player's fuzz target for the given seconds over a fresh work folder, seeded with the
# journals of the seed folder.
#   run_player_fuzz.sh <fuzzer> <work folder> <seed folder> <seconds>
set -euo pipefail
fuzzer=$1 work=$2 seeds=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
compgen -G "$seeds/*.jnl" >/dev/null || { echo "no seed journals in $seeds" >&2; exit 1; }
export VELQ_FUZZ_WORK="$work"
# Per input at most 10 seconds; the process at most 2 GiB, any one allocation at most 512 MiB.
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -max_len=1048576 -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" "$seeds"
