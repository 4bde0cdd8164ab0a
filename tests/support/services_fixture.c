/* Pieces of the core-services tests written as generated code would be:
 * calls that widen a real quotient straight from the return register, and a
 * procedure that reports its own return address. */
#include "krt_rts.h"

/* The quotient as a wider type, converted from the return register without
 * an intermediate store: any excess precision of the result shows here. */
double services_divr_widened(float a, float b) { return KRT_DIVR_F(a, b); }
long double services_divl_widened(double a, double b) { return KRT_DIVL_F(a, b); }

int services_plain(int x) { return x * 3 + 1; }

/* Where the call of this procedure returns to. */
__attribute__((noinline)) uint32_t services_return_address(void) {
  return (uint32_t)__builtin_return_address(0);
}
