/* Linked against the sample DLLs' import libraries, as a program that uses
   them by name would be: the loader resolves Sum and Sub when it starts.
   Prints "N passed, N failed"; the exit status is the number failed. */
#include <stdint.h>
#include <stdio.h>

__declspec(dllimport) double __stdcall Sum(const double *values, const int32_t *count);
__declspec(dllimport) int32_t __cdecl Sub(int32_t a, int32_t b);

int main(void)
{
    static const double values[] = {1.5, 2.5, -1.0};
    int32_t count = 3;
    int failed = 0;
    double sum = Sum(values, &count);
    int32_t difference = Sub(7, 10);

    /* Sum leaves invalid operations unmasked; this program needs none. */
    __asm__ volatile("fninit");
    printf("%s Sum(1.5, 2.5, -1.0; count 3) = %g\n", sum == 3.0 ? "ok  " : "FAIL", sum);
    printf("%s Sub(7, 10) = %ld\n", difference == -3 ? "ok  " : "FAIL", (long)difference);
    failed = (sum != 3.0) + (difference != -3);
    printf("%d passed, %d failed\n", 2 - failed, failed);
    return failed;
}
