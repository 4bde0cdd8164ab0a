/* Registers three program-end procedures through both entries; they run in
 * reverse order of registration when the program ends normally. */
#include <stdio.h>

#include "krt_services.h"

static void A(void) { printf("A\n"); }
static void B(void) { printf("B\n"); }
static void C(void) { printf("C\n"); }

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  KRT_FINALEXE(A);
  KRT_FINALLY(B);
  KRT_FINALEXE(C);
  printf("body\n");
  return 0;
}
