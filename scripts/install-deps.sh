#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need, including
# the i386 multiarch libraries. Safe to run again: it does nothing when all is
# in place.
set -euo pipefail

PACKAGES=(
  g++-multilib
  cmake
  ninja-build
  make
  binutils
  clang
  libclang-rt-14-dev
  libgtest-dev:i386
  libgmock-dev:i386
  libbenchmark-dev:i386
  libgc-dev:i386
  pkgconf
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
