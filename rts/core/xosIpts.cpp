// Interrupt hooks: there are no interrupts to enable, disable or catch on
// this platform.
#include "krt_rts.h"

extern "C" {

void KRT_EnableIpts(void) {}
void KRT_DisableIpts(void) {}
void KRT_SaveIptHandler(void) {}
void KRT_RestoreIptHandler(void) {}
int32_t KRT_SetIptHandler(void) { return 0; }

}  // extern "C"
