// Console output of the file layer: raw bytes to the standard output stream.
#include <stdio.h>

#include "krt_rts.h"

extern "C" {

void KRT_StdOut(const char *text, uint32_t length) { fwrite(text, 1, length, stdout); }

void KRT_StdOutFlush(void) {}

}  // extern "C"
