// Splitting file names into directory, base name and extension, scanning
// from the end for the platform's separators (support/FileNamePlatform.cpp).
// On platforms with drive or device prefixes the drive separator ends a
// directory too.
#include "krt_lib.h"
#include "krt_rts.h"

namespace {

uint32_t initialised = 0;

bool prefix_platform() { return pl_msdos || pl_vms || pl_amiga; }

bool is_stop(char ch) { return ch == pathEnd || (ch == drvSep && prefix_platform()); }

// The highest index below from, down to 1, whose character satisfies test;
// 0 when there is none.
template <class Test>
uint32_t scan_down(const char *s, uint32_t from, Test test) {
  uint32_t i = from;
  while (i >= 1 && !test(s[i])) i--;
  return i;
}

// Copies count characters from position on, stopping early at a NUL, at the
// end of the source or when dest is full; ends dest with NUL when there is
// room.
void Extract(const char *source, uint32_t source_length, uint32_t position, uint32_t count,
             char *dest, uint32_t dest_length) {
  uint32_t k = 0;
  if (count != 0 && position < source_length && source[position] != '\0')
    while (k < count && k < dest_length && position + k < source_length && source[position + k] != '\0') {
      dest[k] = source[position + k];
      k++;
    }
  if (k < dest_length) dest[k] = '\0';
}

struct Part {
  char *dest;
  uint32_t length;
};

// Parses a private copy of the name and copies out the parts requested
// (directory, base, extension: a NULL dest is not requested). When the
// name has neither base nor extension every requested part is empty.
void copy_parts(const char *name, uint32_t name_length, Part dir, Part base, Part ext) {
  KRT_PCOPY(reinterpret_cast<void **>(const_cast<char **>(&name)), name_length);
  xrFName_FileNameParts r;
  xrFName_KRT_ParseFileName(name, name_length, &r);
  const Part parts[3] = {dir, base, ext};
  const uint32_t pos[3] = {r.dirPos, r.namePos, r.extPos}, len[3] = {r.dirLen, r.nameLen, r.extLen};
  for (int k = 0; k < 3; k++) {
    if (parts[k].dest == nullptr || parts[k].length == 0) continue;
    if (r.ok) Extract(name, name_length, pos[k], len[k], parts[k].dest, parts[k].length);
    else parts[k].dest[0] = '\0';
  }
  KRT_PFREE(const_cast<char *>(name));
}

}  // namespace

extern "C" {

void xrFName_BEGIN(void) { initialised = 1; }

void xrFName_KRT_ParseFileName(const char *s, uint32_t s_length, xrFName_FileNameParts *r) {
  *r = xrFName_FileNameParts{};
  const uint32_t length = KRT_LENGTH(s, s_length);
  if (length == 0) return;
  uint32_t end = length;
  uint32_t i = scan_down(s, length - 1, [](char ch) { return ch == extSep || is_stop(ch); });
  if (s[i] == extSep) {
    r->extPos = i + 1;
    r->extLen = length - i - 1;
    end = i;
    if (i != 0 && !is_stop(s[i])) i = scan_down(s, i - 1, is_stop);
  }
  const char ch = s[i];
  if (ch == pathEnd) {
    r->namePos = i + 1;
    r->nameLen = end - i - 1;
    r->dirLen = i;
    if (i == 0) r->dirLen = 1;  // the root separator is the whole directory
    else if (pl_vms) r->dirLen = i + 1;
    else if (pl_msdos && i == 2 && s[1] == drvSep) r->dirLen = i + 1;
  } else if (ch == drvSep && prefix_platform()) {
    if (pl_msdos && i != 1) return;  // a drive letter is one character
    r->namePos = i + 1;
    r->nameLen = end - i - 1;
    r->dirLen = i + 1;
  } else {
    r->nameLen = end;
  }
  r->ok = r->nameLen + r->extLen != 0;
}

void xrFName_KRT_SplitFileName(const char *name, uint32_t name_length, char *dir, uint32_t dir_length,
                               char *base, uint32_t base_length, char *ext, uint32_t ext_length) {
  copy_parts(name, name_length, {dir, dir_length}, {base, base_length}, {ext, ext_length});
}

void xrFName_KRT_ExtractPath(const char *name, uint32_t name_length, char *dir, uint32_t dir_length) {
  copy_parts(name, name_length, {dir, dir_length}, {}, {});
}

void xrFName_KRT_ExtractBaseName(const char *name, uint32_t name_length, char *base,
                                 uint32_t base_length) {
  copy_parts(name, name_length, {}, {base, base_length}, {});
}

void xrFName_KRT_ExtractFileExt(const char *name, uint32_t name_length, char *ext, uint32_t ext_length) {
  copy_parts(name, name_length, {}, {}, {ext, ext_length});
}

}  // extern "C"
