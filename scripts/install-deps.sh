#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need, including
# the i386 multiarch libraries, and makes sure i386 programs can run here.
# Safe to run again: it does nothing when all is in place.
#   scripts/install-deps.sh             everything
#   scripts/install-deps.sh --library   what building and installing the
#                                       libraries alone needs (`make install`)
set -euo pipefail
cd "$(dirname "$0")/.."

LIBRARY_PACKAGES=(
  g++-multilib
  cmake
  ninja-build
  make
  binutils
)
PACKAGES=(
  "${LIBRARY_PACKAGES[@]}"
  clang
  libclang-rt-14-dev
  libgtest-dev:i386
  libgmock-dev:i386
  libbenchmark-dev:i386
  libgc-dev:i386
  # The summary of `make bench`: the script and its chart.
  python3
  gnuplot-nox
  qemu-user
  # The stack profile's test checks the flame graph's SVG with xmllint.
  libxml2-utils
  # The debugger's tests: gdb (gdb-multiarch is used instead where present),
  # which connects to qemu-user's gdb stub where i386 code is emulated.
  gdb
  # The Windows samples: mingw-w64 cross compilers, Wine (64-bit, and
  # 32-bit for hosts that run i386 code natively), an X server, input
  # and screenshots for the end-to-end tests.
  gcc-mingw-w64-i686
  gcc-mingw-w64-x86-64
  binutils-mingw-w64-i686
  binutils-mingw-w64-x86-64
  wine
  wine64
  wine32:i386
  xvfb
  xdotool
  x11-apps
  # The X toolkit macros: Motif and the X libraries for i386.
  libmotif-dev:i386
  libxt-dev:i386
  libx11-dev:i386
  x11-utils
  imagemagick
  pkgconf
  # scripts/gctrace-plot draws collector traces; its test reads the SVG
  # with xmllint.
  gnuplot-nox
  libxml2-utils
)

library_only=0
case "${1:-}" in
  --library) library_only=1; PACKAGES=("${LIBRARY_PACKAGES[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--library]" >&2; exit 2 ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
if [ $library_only = 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi

# The libraries are built and installed without running any i386 program.
if [ $library_only = 1 ]; then exit 0; fi

# i386 programs: where the kernel cannot run them (x86-64 kernels built or
# booted without IA-32 emulation), register qemu-i386 for i386 ELF files with
# binfmt_misc, so that the demo, the tests and every program they start run
# as they would natively. Flag F opens the emulator now, so the registration
# also serves programs started inside other mount namespaces. Undo it with
#   echo -1 > /proc/sys/fs/binfmt_misc/qemu-i386
BINFMT=/proc/sys/fs/binfmt_misc
mode=$(KRT_EMULATE=0 bash scripts/host-mode.sh)
if [ "$mode" = emulator ]; then
  if [ ! -e "$BINFMT/register" ]; then
    $SUDO mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null || true
  fi
  if [ -w "$BINFMT/register" ] || [ -n "$SUDO" ]; then
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":qemu-i386:M::$magic:$mask:$(command -v qemu-i386):F" |
      $SUDO tee "$BINFMT/register" >/dev/null 2>&1 || true
  fi
  mode=$(KRT_EMULATE=0 bash scripts/host-mode.sh)
  case "$mode" in
    binfmt) echo "install-deps: this kernel cannot run i386 programs; registered qemu-i386 with binfmt_misc" ;;
    *) echo "install-deps: this kernel cannot run i386 programs and qemu-i386 could not be registered" \
            "with binfmt_misc: the build starts every test program through qemu-i386 instead" ;;
  esac
fi
