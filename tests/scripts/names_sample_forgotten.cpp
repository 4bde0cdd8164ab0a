// Defines a procedure that names_sample.h declares without including the
// header: compiled with hidden visibility, it is not exported.
#include <stdint.h>

extern "C" void Sample_Forgotten(void) {}
