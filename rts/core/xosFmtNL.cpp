// The newline of the console output.
#include <stdio.h>

#include "krt_rts.h"

extern "C" void KRT_StdOutN(void) { putchar('\n'); }
