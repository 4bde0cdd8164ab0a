/* Reads the STABS table of its own executable through /proc/self/exe and
 * prints: the number of entries before opening, the open's error flag, the
 * number of entries, the name of entry 1 and the number after closing. */
#include <stdio.h>

#include "krt_services.h"
#include "krt_stabs.h"

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  xruSTABS_BEGIN();
  unsigned before = xruSTABS_GetStabsNumber();
  KRT_BOOLEAN error = 1;
  xruSTABS_OpenMyExe(&error);
  unsigned number = xruSTABS_GetStabsNumber();
  KRT_StabEntry entry;
  char name[256] = "";
  KRT_BOOLEAN read_error = 0;
  if (!error) xruSTABS_GetStab(0, &read_error, 1, &entry, name, sizeof name);
  xruSTABS_CloseMyExe();
  printf("%u %u %u %u %s %u\n", before, (unsigned)error, number, (unsigned)read_error, name,
         xruSTABS_GetStabsNumber());
  return 0;
}
