/* xruSTABS: reader of the STABS debugging table of the running program's own
 * executable. Plain C99 that C and C++ compilers both accept. */
#ifndef KRT_STABS_H
#define KRT_STABS_H

#include "krt_types.h"

KRT_INTERFACE_BEGIN

/* One entry of the ".stab" section, as it lies in the file. */
typedef struct KRT_StabEntry {
  uint32_t n_strx; /* offset of the name in the compilation unit's strings */
  uint8_t n_type;  /* the kind of entry (N_SO, N_FUN, N_SLINE, ...) */
  uint8_t n_other; /* reserved by the format, usually 0 */
  uint16_t n_desc; /* per kind: the line number of N_SLINE, ... */
  uint32_t n_value; /* per kind: an address, an offset, a size */
} KRT_StabEntry;

/* Opens "/proc/self/exe" and finds ".stab" and ".stabstr"; on success the
 * file stays open and *error is FALSE. */
void xruSTABS_OpenMyExe(KRT_BOOLEAN *error);
/* The same for the ELF file at path. */
void xruSTABS_OpenFile(const char *path, KRT_BOOLEAN *error);
void xruSTABS_CloseMyExe(void);
uint32_t xruSTABS_GetStabsNumber(void);
/* Reads entry index and its name, found at base + n_strx in ".stabstr", into
 * name[0 .. length-1], cut and NUL-terminated. Sets *error when a read fails
 * and leaves it unchanged otherwise. */
void xruSTABS_GetStab(uint32_t base, KRT_BOOLEAN *error, uint32_t index, KRT_StabEntry *entry,
                      char *name, uint32_t length);
void xruSTABS_BEGIN(void);

#if defined(__i386__)
KRT_STATIC_ASSERT(sizeof(KRT_StabEntry) == 12, stab_entry_size);
KRT_STATIC_ASSERT(offsetof(KRT_StabEntry, n_type) == 4, stab_entry_type);
KRT_STATIC_ASSERT(offsetof(KRT_StabEntry, n_other) == 5, stab_entry_other);
KRT_STATIC_ASSERT(offsetof(KRT_StabEntry, n_desc) == 6, stab_entry_desc);
KRT_STATIC_ASSERT(offsetof(KRT_StabEntry, n_value) == 8, stab_entry_value);
#endif

KRT_INTERFACE_END

#endif
