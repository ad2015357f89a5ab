#!/usr/bin/env bash
# Sets up, builds and runs every test.  --asan: the AddressSanitizer/UBSan build.
# --werror: warnings are fatal.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
for a in "$@"; do
  case "$a" in
    --asan) preset=asan ;;
    --werror) werror=1 ;;
    *) echo "usage: $0 [--asan] [--werror]" >&2; exit 2 ;;
  esac
done
if [[ ${werror:-0} -eq 1 ]]; then
  case "$preset" in
    default) preset=ci ;;
    asan) preset=asan-ci ;;
  esac
fi
bash scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
