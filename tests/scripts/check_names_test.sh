#!/usr/bin/env bash
# Runs scripts/check-names.sh on the sample archive and compares its verdict
# with what the sample's names call for:
#   check_names_test.sh CHECK NM READELF ARCHIVE HEADER ALLOW_LIST
set -uo pipefail
check=$1 nm=$2 readelf=$3 archive=$4 header=$5 allow=$6
lib=$(basename "$archive")
expected="$lib: defines Sample_Commented, which the public headers do not declare and which is not internal: make it static, move it into namespace krt, or declare it
$lib: Sample_Forgotten has HIDDEN visibility, not DEFAULT
$lib: __krt_exported has DEFAULT visibility, not HIDDEN
$lib: defines __odr_asan.ghost, which the public headers do not declare and which is not internal: make it static, move it into namespace krt, or declare it
$lib: defines other::helper(), which the public headers do not declare and which is not internal: make it static, move it into namespace krt, or declare it
$lib: defines stray_counter, which the public headers do not declare and which is not internal: make it static, move it into namespace krt, or declare it
exit 1"
actual=$(bash "$check" "$nm" "$readelf" "$allow" interface "$archive" "$header" 2>&1; echo "exit $?")
if [ "$actual" != "$expected" ]; then
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")
  exit 1
fi
# With every name to be hidden, the declared ones are refused too.
actual=$(bash "$check" "$nm" "$readelf" "$allow" hidden "$archive" "$header" 2>&1 | grep -c 'Sample_Entry has DEFAULT visibility, not HIDDEN\|Sample_variable has DEFAULT visibility, not HIDDEN')
[ "$actual" = 2 ] || { echo "hidden: $actual"; exit 1; }
