/* Writes to files through three kinds of buffered stream, registers a
 * program-end procedure, then fails with no handler: the unhandled end must
 * write every stream out without running the procedure. argv[1] is the
 * folder for the files. */
#include <stdio.h>
#include <string.h>

#include "krt_os.h"
#include "krt_rts.h"

static void Final(void) { printf("program-end procedure ran\n"); }

int main(int argc, char **argv) {
  char name[4096];
  KRT_Startup(argc, argv);
  if (argc < 2) return 1;
  KRT_FINALLY(Final);

  snprintf(name, sizeof name, "%s/plain", argv[1]);
  FILE *plain = fopen(name, "w");
  fputs("written with fputs", plain);

  KRT_File file;
  uint32_t count;
  snprintf(name, sizeof name, "%s/layer", argv[1]);
  if (KRT_fOpen(&file, name, KRT_fModeNew | KRT_fAccessWrite) != 0) return 1;
  KRT_fWrite(file, "written with KRT_fWrite", 23, &count);

  KRT_File simple;
  int32_t length = 5;
  snprintf(name, sizeof name, "%s/simple", argv[1]);
  if (!KRT_FileOpenWrite(&simple, name)) return 1;
  KRT_FileWrite(simple, "short", &length);

  printf("pending standard output");
  KRT_TRAP_F(KRT_TRAP_wholeDivException);
}
