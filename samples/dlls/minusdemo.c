/* minusdemo: exports Sub, a - b of two 32-bit integers by value under the
   cdecl contract (the caller removes the arguments). No C run-time library,
   no imports. */
#include "dllmodule.h"

int32_t DLL_CDECL Sub(int32_t a, int32_t b);

MODULE_RECORD("minusdemo", "Sub(a,b)", Sub);

void module_init(void) {}

/* Wraps modulo 2^32, without an overflow test. */
int32_t DLL_CDECL Sub(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a - (uint32_t)b);
}
