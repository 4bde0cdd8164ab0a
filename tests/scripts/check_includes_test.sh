#!/usr/bin/env bash
# Runs scripts/check-includes.sh on a scratch tree laid out as the real one,
# first as it may be, then with one refused include at a time, and compares
# its verdict and messages with what each calls for:
#   check_includes_test.sh CHECK SCRATCH_DIR
# (The bad includes are written here, not kept as files of the tree, which
# the build checks with the same script.)
set -uo pipefail
check=$1 tree=$2
rm -rf "$tree"
mkdir -p "$tree"/{rts/memory,support,internal/i386,include,tests/os,tests/channels,docs}
cd "$tree"
printf '#pragma once\n' >internal/xrObjHeader.h
printf '#pragma once\n' >internal/i386/krtI386.h
printf '#pragma once\n' >include/krt_heap.h
printf '#pragma once\n' >support/krtSupport.h
# In support/ and in internal/: not support's alone.
printf '#pragma once\n' >support/xrShared.h
cp support/xrShared.h internal/xrShared.h
printf '#pragma once\n' >tests/os/os_util.h
cat >rts/memory/heap.cpp <<'EOF'
#include "krt_heap.h"
#include "xrObjHeader.h"
#include "i386/krtI386.h"
#include "xrShared.h"
// #include "../not/an/include.h"
EOF
printf '#include "krtSupport.h"\n#include "xrObjHeader.h"\n' >support/core.cpp
printf '#include "os/os_util.h"\n' >tests/channels/chan_test.cpp

failures=0
expect() {  # expect WHAT STATUS [LINE...]: the check's exit status, and each LINE in its output
  local what=$1 status=$2 out actual
  shift 2
  out=$(bash "$check" "$tree" 2>&1)
  actual=$?
  if [ "$actual" != "$status" ]; then
    echo "$what: exit $actual, not $status; output:"; echo "$out"; failures=1
  fi
  for line in "$@"; do
    if ! grep -qF -- "$line" <<<"$out"; then
      echo "$what: no line \"$line\" in:"; echo "$out"; failures=1
    fi
  done
}

expect "a tree without a refused include" 0

printf '#include "../../internal/xrObjHeader.h"\n' >>rts/memory/heap.cpp
expect "a climbing include in rts" 1 \
  'rts/memory/heap.cpp:6: an include climbs out of its folder: #include "../../internal/xrObjHeader.h"' \
  'name the header from a folder on the include path instead: a private header shared by the libraries, tests or benchmarks from internal/'
sed -i '$d' rts/memory/heap.cpp

printf '  #  include <os/../os/os_util.h>\n' >>tests/channels/chan_test.cpp
expect "a climbing include inside the path, in tests" 1 \
  'tests/channels/chan_test.cpp:2: an include climbs out of its folder: #  include <os/../os/os_util.h>' \
  'a test helper from tests/ (#include "os/os_util.h")'
sed -i '$d' tests/channels/chan_test.cpp

printf '#include "krtSupport.h"\n' >>rts/memory/heap.cpp
expect "rts including a header only support has" 1 \
  'rts/memory/heap.cpp:6: rts includes a header that only support/ has: #include "krtSupport.h"' \
  'rts may use rtsupport only through their contract: move what both libraries need into internal/, or call a function of rtsupport and list it in rts/rts_uses_support.h'
sed -i '$d' rts/memory/heap.cpp

expect "the tree as it was" 0
exit $failures
