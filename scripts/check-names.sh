#!/usr/bin/env bash
# Keeps the global names a library archive defines to its documented
# interface and to the space reserved for its internals, so that the modules
# of a program that links the library cannot clash with them:
#   scripts/check-names.sh NM READELF ALLOW_LIST VISIBILITY ARCHIVE HEADER...
# Every symbol that `nm -g --defined-only` lists for ARCHIVE must be
#   - documented: a name the HEADERs declare (a word of their text outside
#     comments) or one that ALLOW_LIST names (# comments);
#   - internal: a C++ name inside namespace krt, or a C name with the prefix
#     __krt_ (only for what assembly defines or calls);
#   - made by the compiler: __x86.get_pc_thunk.*, the inline functions of
#     the C++ library's headers (std::, __gnu_cxx::) where a build does not
#     inline them, and under AddressSanitizer __odr_asan.NAME beside each
#     global NAME that the archive itself defines.
# VISIBILITY `interface`: the names the headers declare have default
# visibility (a program linked with -rdynamic exports them to the components
# it loads) and every other name of the library is hidden. VISIBILITY
# `hidden`: every name of the library is hidden.
set -euo pipefail
export LC_ALL=C
nm=$1 readelf=$2 allow=$3 visibility=$4 archive=$5
shift 5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The headers' words, comments left out (texts and characters kept).
perl -0777 -pe 's{/\*.*?\*/|//[^\n]*|("(?:\\.|[^"\\])*"|'"'"'(?:\\.|[^'"'"'\\])*'"'"')}{defined $1 ? $1 : " "}gse' "$@" |
  grep -oE '[A-Za-z_][A-Za-z0-9_]*' | sort -u >"$work/declared"
{ sed 's/#.*//' "$allow" | grep -oE '[^[:space:]]+' || true; } | sort -u >"$work/allowed"
# Visibility and name of every global definition; C++ names demangled.
"$readelf" -sW -C "$archive" |
  awk '($5 == "GLOBAL" || $5 == "WEAK" || $5 == "UNIQUE") && $7 != "UND" {
         name = $8; for (i = 9; i <= NF; i++) name = name " " $i; print $6 "\t" name }' |
  sort -u >"$work/visibility"
"$nm" -g --defined-only -C "$archive" | sed -nE 's/^[0-9a-f]+ [A-Za-z] (.*)$/\1/p' |
  sort -u >"$work/defined"
# The same names as the linker sees them, for the sanitizer's companions.
"$nm" -g --defined-only "$archive" | sed -nE 's/^[0-9a-f]+ [A-Za-z] (.*)$/\1/p' | sort -u >"$work/raw"

awk -v lib="$(basename "$archive")" -v mode="$visibility" '
  FILENAME == ARGV[1] { declared[$0] = 1; next }
  FILENAME == ARGV[2] { allowed[$0] = 1; next }
  FILENAME == ARGV[3] { raw[$0] = 1; next }
  FILENAME == ARGV[4] { tab = index($0, "\t"); vis[substr($0, tab + 1)] = vis[substr($0, tab + 1)] " " substr($0, 1, tab - 1); next }
  {
    name = $0
    if (name ~ /^(guard variable for )?krt::/ || name ~ /^__krt_/) kind = "internal"
    else if (name ~ /^__x86\.get_pc_thunk\./ || name ~ /^(std|__gnu_cxx)::/) kind = "compiler"
    else if (name ~ /^__odr_asan\./ && (substr(name, 12) in raw)) kind = "compiler"
    else if (name ~ /[^A-Za-z0-9_]/) kind = "stray"  # C++ outside namespace krt
    else if (name in declared) kind = "interface"
    else if (name in allowed) kind = "documented"
    else kind = "stray"
    if (kind == "stray") {
      printf "%s: defines %s, which the public headers do not declare and which is not internal: make it static, move it into namespace krt, or declare it\n", lib, name > "/dev/stderr"
      status = 1
      next
    }
    if (kind == "compiler") next  # visibility chosen by the headers of the C++ library
    want = (mode == "interface" && kind == "interface") ? "DEFAULT" : "HIDDEN"
    n = split(vis[name], seen, " ")
    for (i = 1; i <= n; i++)
      if (seen[i] != want) {
        printf "%s: %s has %s visibility, not %s\n", lib, name, seen[i], want > "/dev/stderr"
        status = 1
      }
  }
  END { exit status }
' "$work/declared" "$work/allowed" "$work/raw" "$work/visibility" "$work/defined"
