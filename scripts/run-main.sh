#!/usr/bin/env bash
# Sets up, builds, and runs the main job: prints a sample job of a TOVAR QN-410 PS through the
# driver to a print stream (its last page a photo) and renders its pages to PNG with Ghostscript,
# in build/main-job/.
# Options given to this script go to velq-print (see build/bin/velq-print --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
cmake --build --preset default
out="$PWD/build/main-job"
mkdir -p "$out"
# The driver's printers, registry and temporary files stay under the job's folder unless the
# caller chose another home.
export VELQ_HOME="${VELQ_HOME:-$out/home}"
build/bin/velq-print --model "TOVAR QN-410 PS" --pages 3 --paper A4 --orientation portrait --content sample \
  --document "Velq sample job" --output "$out/sample.ps" --png "$out/sample" --dpi 72 "$@"
