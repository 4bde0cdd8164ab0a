// The platform's file-name syntax that xrFName reads at every call: POSIX
// names. A program for a platform with drive or device prefixes sets the
// separators and one of the flags before it parses names.
#include "krt_lib.h"

extern "C" {

char pathEnd = '/';
char extSep = '.';
char drvSep = ':';
KRT_BOOLEAN pl_msdos = 0;
KRT_BOOLEAN pl_vms = 0;
KRT_BOOLEAN pl_amiga = 0;

}  // extern "C"
