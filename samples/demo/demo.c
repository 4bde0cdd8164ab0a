#include <stdio.h>
#include "krt_rts.h"
int main(int argc, char **argv) { KRT_Startup(argc, argv); printf("demo\n"); return 0; }
