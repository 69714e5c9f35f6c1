#!/usr/bin/env bash
# Checks that no module folder includes a sim/ header and that every source
# file keeps the layout of .clang-format, then builds and runs
# every test: natively with AddressSanitizer and
# UndefinedBehaviorSanitizer, then cross-built for 32-bit big-endian PowerPC
# under qemu-user.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="${JOBS:-$(nproc)}"

echo "== layering"
"$root/scripts/check-layering.sh"

echo "== layout (clang-format)"
find "$root" \( -path "$root/build" -o -path "$root/.git" \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run -Werror

echo "== native build (ASan + UBSan)"
cmake -S "$root" -B "$root/build/native" -DNAND_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/native" -j "$jobs"
echo "== native tests"
(cd "$root/build/native" && ASAN_OPTIONS=detect_leaks=1 ctest -j "$jobs" --output-on-failure)

echo "== PowerPC build (32-bit big-endian)"
cmake -S "$root" -B "$root/build/ppc" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/powerpc-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/ppc" -j "$jobs"
echo "== PowerPC tests under qemu-user"
(cd "$root/build/ppc" && ctest -j "$jobs" --output-on-failure)
