#!/usr/bin/env bash
# Sets up, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
cmake --build --preset default
echo "driver directories:"
for d in build/drivers/*/; do
  [[ -d "$d" ]] || continue
  echo "  $d"
  for f in "$d"*; do [[ -e "$f" ]] && echo "    $(basename "$f")"; done
done
