/* Prints the argument count and texts as the start-up recorded them. */
#include <stdio.h>

#include "krt_services.h"

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  printf("%d\n", (int)KRT_argc);
  for (int i = 0; i < KRT_argc; i++) printf("[%s]\n", KRT_argv[i]);
  printf(KRT_argv[KRT_argc] == NULL ? "end\n" : "no end\n");
  return 0;
}
