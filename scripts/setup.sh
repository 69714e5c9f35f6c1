#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (idempotent).
set -euo pipefail
need=()
for p in cmake g++ make googletest libgtest-dev libbenchmark-dev \
         g++-powerpc-linux-gnu qemu-user-static libtomlplusplus-dev mtd-utils \
         clang-format; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
