// xruSTABS: reads the STABS debugging table of the program's own executable.
// The ELF section header table locates ".stab" and ".stabstr"; entries are
// then read one at a time, each with its name, straight from the open file.
//
// The file may be anything, so every offset taken from it is summed in 64
// bits (no 32-bit wrap-around) and every read is bounded by the caller's or
// our own buffer; whatever goes wrong ends in the error flag.
#include "krt_stabs.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kFileHeaderSize = 52;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint16_t kExecutable = 2;

FILE *MyExe;
uint32_t StabSectionOffset, StabSectionSize;
uint32_t StabStrSectionOffset, StabStrSectionSize;
uint32_t StabsNumber;
bool initialised;

void Init() {
  MyExe = nullptr;
  StabSectionOffset = StabSectionSize = 0;
  StabStrSectionOffset = StabStrSectionSize = 0;
  StabsNumber = 0;
}

// Fields are in the host's byte order.
uint16_t get16(const uint8_t *p) {
  uint16_t v;
  memcpy(&v, p, sizeof v);
  return v;
}
uint32_t get32(const uint8_t *p) {
  uint32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// An offset the stream cannot address counts as a failed positioning.
bool Seek(uint64_t offset) {
  return MyExe != nullptr && offset <= uint64_t(LONG_MAX) &&
         fseek(MyExe, long(offset), SEEK_SET) == 0;
}

void Read(uint64_t offset, void *buffer, uint32_t size, KRT_BOOLEAN *error) {
  if (!Seek(offset) || fread(buffer, size, 1, MyExe) != 1) *error = 1;
}

// Reads at most length - 1 bytes and ends the text right after the bytes
// actually read, so a read cut short by the end of the file leaves no stale
// bytes behind. Only a failed positioning sets error; length 0 writes
// nothing.
void ReadString(uint64_t offset, char *buffer, uint32_t length, KRT_BOOLEAN *error) {
  if (length == 0) return;
  size_t got = 0;
  if (Seek(offset)) {
    got = fread(buffer, 1, length - 1, MyExe);
  } else {
    *error = 1;
  }
  buffer[got] = '\0';
}

void CloseFile() {
  if (MyExe != nullptr) fclose(MyExe);
  MyExe = nullptr;
}

// Walks section headers 1 .. shnum-1 by name; a later section of the same
// name replaces an earlier one.
void FindSections(uint32_t shoff, uint16_t shentsize, uint16_t shnum, uint16_t shstrndx,
                  KRT_BOOLEAN *error) {
  uint8_t section[kSectionHeaderSize];
  Read(shoff + uint64_t(shstrndx) * shentsize, section, sizeof section, error);
  if (*error) return;
  const uint32_t names = get32(section + 16);
  for (uint32_t i = 1; i < shnum; i++) {
    Read(shoff + uint64_t(i) * shentsize, section, sizeof section, error);
    if (*error) return;
    char name[12];
    ReadString(uint64_t(names) + get32(section), name, sizeof name, error);
    if (*error) return;
    const uint32_t offset = get32(section + 16), size = get32(section + 20);
    if (strcmp(name, ".stab") == 0) {
      StabSectionOffset = offset;
      StabSectionSize = size;
      StabsNumber = size / kEntrySize;
    } else if (strcmp(name, ".stabstr") == 0) {
      StabStrSectionOffset = offset;
      StabStrSectionSize = size;
    }
  }
}

}  // namespace

extern "C" {

void xruSTABS_OpenFile(const char *path, KRT_BOOLEAN *error) {
  CloseFile();
  Init();
  *error = 0;
  MyExe = fopen(path, "rb");
  if (MyExe == nullptr) {
    *error = 1;
    return;
  }
  uint8_t header[kFileHeaderSize];
  Read(0, header, sizeof header, error);
  if (!*error) {
    const uint32_t shoff = get32(header + 32);
    const uint16_t shentsize = get16(header + 46), shstrndx = get16(header + 50);
    if (get16(header + 16) != kExecutable || shentsize < kSectionHeaderSize || shoff == 0 ||
        shstrndx == 0) {
      *error = 1;
    } else {
      FindSections(shoff, shentsize, get16(header + 48), shstrndx, error);
    }
  }
  // The values found so far stay, even on failure.
  if (*error || StabSectionOffset == 0 || StabSectionSize == 0 || StabStrSectionOffset == 0 ||
      StabStrSectionSize == 0 || StabsNumber == 0) {
    CloseFile();
    *error = 1;
  }
}

void xruSTABS_OpenMyExe(KRT_BOOLEAN *error) { xruSTABS_OpenFile("/proc/self/exe", error); }

void xruSTABS_CloseMyExe(void) {
  CloseFile();
  Init();
}

uint32_t xruSTABS_GetStabsNumber(void) { return StabsNumber; }

void xruSTABS_GetStab(uint32_t base, KRT_BOOLEAN *error, uint32_t index, KRT_StabEntry *entry,
                      char *name, uint32_t length) {
  Read(StabSectionOffset + uint64_t(index) * kEntrySize, entry, kEntrySize, error);
  if (*error) return;
  ReadString(uint64_t(StabStrSectionOffset) + base + entry->n_strx, name, length, error);
}

void xruSTABS_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  Init();
}

}  // extern "C"
