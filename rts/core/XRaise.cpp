// A message framed as an exception notice on the console; nothing is
// raised.
#include "krt_rts.h"

extern "C" {

static bool initialised = false;

void XRaise_RAISE(uint32_t, const char *message, uint32_t length) {
  KRT_PCOPY(reinterpret_cast<void **>(const_cast<char **>(&message)), length);
  KRT_StdOutN();
  KRT_StdOut("*** EXCEPTION: ", 15);
  KRT_StdOut(message, KRT_LENGTH(message, length));
  KRT_StdOut(" ***", 4);
  KRT_StdOutN();
  KRT_StdOutFlush();
  KRT_PFREE(const_cast<char *>(message));
}

void XRaise_BEGIN(void) { initialised = true; }

}  // extern "C"
