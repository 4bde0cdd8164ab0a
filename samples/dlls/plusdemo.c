/* plusdemo: exports Sum, which adds an array of LONGREAL under the stdcall
   contract (arguments by address, removed by the callee). No C run-time
   library, no imports. */
#include "dllmodule.h"

double DLL_STDCALL Sum(const double *values, const int32_t *count);

/* The REAL constant the sum starts from. It lives in .data and is read
   through its absolute address, which the base relocations fix up. */
__attribute__((section(".data"))) static float real_zero = 0.0f;

MODULE_RECORD("plusdemo", "Sum(values,count)", Sum);

void module_init(void) {}

/* x87 control word: round to nearest, 64-bit significand, invalid operation
   unmasked, every other exception masked. It stays set after the return:
   callers see the invalid-operation fault of a signalling NaN. */
enum { SUM_CONTROL_WORD = 0x33E };

double DLL_STDCALL Sum(const double *values, const int32_t *count)
{
    uint16_t control = SUM_CONTROL_WORD;
    double sum;
    int32_t n = *count;

    __asm__ volatile("fldcw %0" : : "m"(control));
    __asm__ volatile("flds %1\n\tfstpl %0" : "=m"(sum) : "m"(real_zero));
    /* Each addition is done on the x87 unit and the running sum stored back
       as a LONGREAL, so it is rounded to double after every step, on every
       target (1.0E16 + 1.0 - 1.0E16 is 0.0, not the 1.0 of extended
       precision). A signalling NaN sets the invalid-operation exception at
       its load, which faults at the addition that follows. */
    for (int32_t i = 0; i < n; i++)
        __asm__ volatile("fldl %1\n\tfaddl %0\n\tfstpl %0" : "+m"(sum) : "m"(values[i]));
    return sum;
}
