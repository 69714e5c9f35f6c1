#!/usr/bin/env bash
# The module stands apart from the simulated programmer: no file of a module
# folder includes a sim/ header or names the simulation's own namespace.  The
# OS, the board and the host reach the module only through its own interface
# headers (platform/ose.h, platform/Bus.h, algorithm/FlashProgAPI.h).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
folders=(loadmodule platform algorithm include devices nandhw bbm schemes)
found=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](\.\./)*sim/|\bsim::' "${folders[@]}" || true)
if [[ -n "$found" ]]; then
  echo "module files that reach into sim/:" >&2
  echo "$found" >&2
  exit 1
fi
echo "layering: no module folder includes a sim/ header"
