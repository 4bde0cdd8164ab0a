// Brings up the coroutines for the modules that use them.
#include "krt_iso.h"
#include "krt_rts.h"

extern "C" {

uint32_t XPrs_current = 0;

static bool initialised = false;

void XPrs_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  COROUTINES_BEGIN();
}

}  // extern "C"
