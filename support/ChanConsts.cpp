// ChanConsts: channel flags and open results. Only constants, which the
// header gives; the module has nothing to initialise.
#include "krt_iochan.h"

extern "C" void ChanConsts_BEGIN(void) {}
