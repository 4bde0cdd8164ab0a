// IOConsts: the read results of input operations. Only constants, which the
// header gives; the module has nothing to initialise.
#include "krt_iochan.h"

extern "C" void IOConsts_BEGIN(void) {}
