// ProgEnv, the ISO module of the program's environment. The run-time library
// calls only its initialisation: the program arguments it serves are those
// the start-up recorded in KRT_argc and KRT_argv.
#include "krt_iso.h"

namespace {

bool initialised = false;

}  // namespace

extern "C" void ProgEnv_BEGIN(void) {
  if (initialised) return;
  initialised = true;
}
