/* Uses a service of the run-time library before any start-up has run (or,
 * with "threads", after KRT_InitThreads alone), as a program whose own
 * start-up forgot a step would. argv[1] picks the service. */
#include <string.h>

#include "krt_rts.h"

int main(int argc, char **argv) {
  const char *what = argc > 1 ? argv[1] : "";
  if (argc > 2 && strcmp(argv[2], "threads") == 0) KRT_InitThreads();
  KRT_XHandler frame;
  int16_t depth;
  if (strcmp(what, "trap") == 0) KRT_TRAP_F(KRT_TRAP_indexException);
  if (strcmp(what, "assert") == 0) KRT_ASSERT_F(KRT_ASSERT_FIRST);
  if (strcmp(what, "handler") == 0) KRT_XInitHandler(&frame);
  if (strcmp(what, "remove") == 0) KRT_XREMOVE();
  if (strcmp(what, "history") == 0) KRT_PROC_INP_F("Main", 1);
  if (strcmp(what, "save") == 0) KRT_HIS_SAVE(&depth);
  if (strcmp(what, "protection") == 0) return KRT_PROT();
  return 0;
}
