#!/usr/bin/env bash
# Checks how the sources of the tree include their headers:
#   scripts/check-includes.sh SOURCE_DIR
# - no include climbs out of its folder ("../"): each kind of header has a
#   folder on the include path to be named from, and a climbing include
#   would tie a file to where it and the header happen to lie;
# - no file of rts/ includes a header that only support/ has: the two
#   libraries meet in internal/ and through their written contract
#   (rts/rts_uses_support.h), never in each other's private headers.
# Every C, C++, assembly and resource source and header below the folders
# the build compiles is read, and the examples of docs/. Each refused
# include is printed with what to do instead; the exit status is 1 when
# there is one.
set -euo pipefail
export LC_ALL=C
source_dir=$1
cd "$source_dir"

folders=(rts support src samples tests bench include internal)
sources() {
  for f in "${folders[@]}"; do
    [ -d "$f" ] && find "$f" -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.S' \
      -o -name '*.s' -o -name '*.rc' \) -print0
  done
  [ -d docs ] && find docs -type f -name '*.md' -print0
  return 0
}

include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]'
status=0

# The includes that name a parent folder anywhere in their path.
climbing=$(sources | sort -z | xargs -0 -r grep -nHE "${include_line}([^\">]*/)?\.\./" || true)
while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  echo "${hit%%:*}:$(cut -d: -f2 <<<"$hit"): an include climbs out of its folder: $(cut -d: -f3- <<<"$hit" | sed -E 's/^[[:space:]]+//')
  name the header from a folder on the include path instead: a private header shared by the libraries, tests or benchmarks from internal/ (#include \"xrObjHeader.h\", #include \"i386/krtI386.h\"; move it there if it is elsewhere), a library's own header from the library's top folder, a test helper from tests/ (#include \"os/os_util.h\")" >&2
  status=1
done <<<"$climbing"

# The headers only support/ has: on nobody's include path but its own.
support_only=$(comm -23 \
  <(find support -type f -name '*.h' -printf '%f\n' 2>/dev/null | sort -u) \
  <(find internal include rts -type f -name '*.h' -printf '%f\n' 2>/dev/null | sort -u))
if [ -n "$support_only" ] && [ -d rts ]; then
  names=$(sed 's/\./\\./g' <<<"$support_only" | paste -sd'|' -)
  crossing=$(find rts -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.S' \) -print0 |
             sort -z | xargs -0 -r grep -nHE "${include_line}([^\">]*/)?(${names})[\">]" || true)
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    echo "${hit%%:*}:$(cut -d: -f2 <<<"$hit"): rts includes a header that only support/ has: $(cut -d: -f3- <<<"$hit" | sed -E 's/^[[:space:]]+//')
  rts may use rtsupport only through their contract: move what both libraries need into internal/, or call a function of rtsupport and list it in rts/rts_uses_support.h" >&2
    status=1
  done <<<"$crossing"
fi
exit $status
