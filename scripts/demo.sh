#!/usr/bin/env bash
# Runs the built-in demonstration job on the simulated programmer: four
# sockets with a few factory bad blocks each, a generated image, scheme 1,
# erase, blank check, program and verify.  Installs and builds what it needs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DNAND_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target nandjob >/dev/null
exec "$root/build/release/tools/nandjob/nandjob" demo --out "${1:-$root/out/demo}"
