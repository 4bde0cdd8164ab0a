#!/usr/bin/env bash
# Checks the calls between the two libraries against their written contract:
#   scripts/check-contract.sh NM LIBRTS LIBRTSUPPORT RTS_LIST SUPPORT_LIST [SOURCE_DIR]
# RTS_LIST names (as X(name) lines) what rts may use of rtsupport,
# SUPPORT_LIST what rtsupport may use of rts. A symbol that one archive needs
# and the other defines, and that its list does not name, fails the build.
# C++ names (the internals in namespace krt) are compared as the sources
# write them: demangled, without their parameter lists.
# With SOURCE_DIR, the includes of the tree are checked as well
# (scripts/check-includes.sh): no include climbs with "../", and no file of
# rts includes a header that only support/ has.
set -euo pipefail
export LC_ALL=C
nm=$1 rts=$2 support=$3 rts_list=$4 support_list=$5 source_dir=${6:-}

names() { "$nm" "$@" -C -P | sed -E '/\]:$/d; /^$/d; s/ [A-Za-z]( +[0-9a-f]*)*$//; s/\(.*//' | sort -u; }
defined() { names -g --defined-only "$1"; }
needed() { names -u "$1"; }
listed() { grep -oE '\bX\([A-Za-z_][A-Za-z0-9_:]*\)' "$1" | sed 's/^X(//; s/)$//' | sort -u; }

status=0
check() {  # check FROM_NAME FROM_ARCHIVE TO_NAME TO_ARCHIVE LIST
  local crossing unlisted
  crossing=$(comm -12 <(comm -23 <(needed "$2") <(defined "$2")) <(defined "$4"))
  unlisted=$(comm -23 <(printf '%s\n' "$crossing" | sed '/^$/d') <(listed "$5"))
  for name in $unlisted; do
    echo "$1 uses $3's $name, which $5 does not list: add it there if the call is meant" >&2
    status=1
  done
}
check rts "$rts" rtsupport "$support" "$rts_list"
check rtsupport "$support" rts "$rts" "$support_list"
if [ -n "$source_dir" ]; then
  bash "$(dirname "$0")/check-includes.sh" "$source_dir" || status=1
fi
exit $status
