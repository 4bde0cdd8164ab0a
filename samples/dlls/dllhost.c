/* Loads the sample DLLs, calls their exports through pointers declared
   with each export's contract, and checks the results against known
   answers. Prints one line per check, then "N passed, N failed"; the exit
   status is the number of failed checks. Run it in the folder of the
   DLLs. */
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef double(__stdcall *SumProc)(const double *values, const int32_t *count);
typedef int32_t(__cdecl *SubProc)(int32_t a, int32_t b);

static int passed, failed;

static void check(int ok, const char *what)
{
    printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (ok)
        passed++;
    else
        failed++;
}

static uint16_t fpu_control_word(void)
{
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

/* Back to the start-up state: round to nearest, every exception masked. */
static void reset_fpu(void)
{
    __asm__ volatile("fninit");
}

static int same_bits(double a, double b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

#if defined(__i386__)
/* call_two_words(procedure, first, second, &real, &word): pushes second,
   then first, calls the procedure and answers how many of the 8 bytes of
   arguments the procedure removed, from the stack pointer before the pushes
   and after the return. Stores the integer result register in word, and,
   when real is not NULL, pops the floating-point result into it. */
int32_t call_two_words(void *procedure, uint32_t first, uint32_t second,
                       double *real, int32_t *word);
__asm__(".text\n"
        "_call_two_words:\n"
        "  pushl %ebp\n"
        "  movl %esp, %ebp\n"
        "  pushl %esi\n"
        "  pushl %edi\n"
        "  movl %esp, %esi\n"
        "  pushl 16(%ebp)\n"
        "  pushl 12(%ebp)\n"
        "  call *8(%ebp)\n"
        "  movl %esp, %edi\n"
        "  movl %esi, %esp\n"
        "  movl 24(%ebp), %ecx\n"
        "  movl %eax, (%ecx)\n"
        "  movl 20(%ebp), %ecx\n"
        "  testl %ecx, %ecx\n"
        "  jz 1f\n"
        "  fstpl (%ecx)\n"
        "1:\n"
        "  movl %esi, %eax\n"
        "  subl %edi, %eax\n"
        "  negl %eax\n"
        "  addl $8, %eax\n"
        "  popl %edi\n"
        "  popl %esi\n"
        "  popl %ebp\n"
        "  ret\n");
#endif

/* The vectored handler sees the invalid-operation fault of a signalling
   NaN, counts it, and lets the faulting instruction run again with the
   exception masked, so the call completes with a NaN. */
static volatile LONG invalid_operations;
static volatile DWORD other_exception;

static LONG CALLBACK on_exception(EXCEPTION_POINTERS *info)
{
    DWORD code = info->ExceptionRecord->ExceptionCode;
    CONTEXT *context = info->ContextRecord;

    if (code != EXCEPTION_FLT_INVALID_OPERATION) {
        other_exception = code;
        return EXCEPTION_CONTINUE_SEARCH;
    }
    invalid_operations++;
#if defined(__i386__)
    context->FloatSave.ControlWord |= 0x3F;
    context->FloatSave.StatusWord &= ~0x80FF;
    /* The same registers in the FXSAVE image that is restored when present. */
    uint16_t *fx = (uint16_t *)context->ExtendedRegisters;
    fx[0] |= 0x3F;
    fx[1] &= ~0x80FF;
#else
    context->FltSave.ControlWord |= 0x3F;
    context->FltSave.StatusWord &= ~0x80FF;
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

static void check_sum(SumProc sum)
{
    static const double mixed[] = {1.5, 2.5, -1.0};
    static const double cancelling[] = {1.0E16, 1.0, -1.0E16};
    char line[160];
    int32_t n;

    n = 3;
    check(sum(mixed, &n) == 3.0, "Sum(1.5, 2.5, -1.0; count 3) = 3.0");
    /* A count of 0 or less must not read the array: NULL would fault. */
    n = 0;
    check(same_bits(sum(NULL, &n), 0.0), "Sum(count 0) = 0.0, array not read");
    n = -5;
    check(same_bits(sum(NULL, &n), 0.0), "Sum(count -5) = 0.0, array not read");
    n = 3;
    double r = sum(cancelling, &n);
    snprintf(line, sizeof line,
             "Sum(1.0E16, 1.0, -1.0E16) = %g: rounded to LONGREAL after each addition", r);
    check(r == 0.0, line);

    reset_fpu();
    n = 3;
    sum(mixed, &n);
    /* Bit 6 and bits 13 to 15 are reserved: processors read bit 6 back as
       1 whatever was loaded, so 33E reads 37E. */
    uint16_t cw = fpu_control_word();
    snprintf(line, sizeof line, "x87 control word after Sum = %03X: 33E in its defined bits", cw);
    check((cw & 0x1F3F) == 0x33E, line);
    reset_fpu();

#if defined(__i386__)
    double real = 0;
    int32_t word = 0;
    n = 3;
    int32_t removed = call_two_words((void *)sum, (uint32_t)(uintptr_t)mixed,
                                     (uint32_t)(uintptr_t)&n, &real, &word);
    reset_fpu();
    snprintf(line, sizeof line, "Sum removed %d of its 8 bytes of arguments (stdcall)", removed);
    check(removed == 8 && real == 3.0, line);
#else
    printf("--   Sum argument removal: stdcall exists on i686 only\n");
#endif

    /* A signalling NaN: exponent all ones, quiet bit clear, payload 1. */
    uint64_t snan_bits = 0x7FF0000000000001ull;
    double with_nan[2];
    memcpy(&with_nan[0], &snan_bits, sizeof(double));
    with_nan[1] = 1.0;
    PVOID handler = AddVectoredExceptionHandler(1, on_exception);
    invalid_operations = 0;
    n = 2;
    r = sum(with_nan, &n);
    reset_fpu();
    RemoveVectoredExceptionHandler(handler);
    snprintf(line, sizeof line,
             "signalling NaN: %ld invalid-operation exception in this thread, result %s",
             (long)invalid_operations, r != r ? "NaN" : "a number");
    check(invalid_operations == 1 && r != r, line);
    if (other_exception)
        printf("     (another exception went by: %08lX)\n", (unsigned long)other_exception);
}

static void check_sub(SubProc sub)
{
    char line[160];
    check(sub(7, 10) == -3, "Sub(7, 10) = -3");
    check(sub(INT32_MIN, 1) == INT32_MAX, "Sub(-2147483648, 1) = 2147483647");
#if defined(__i386__)
    int32_t word = 0;
    int32_t removed = call_two_words((void *)sub, 7, 10, NULL, &word);
    snprintf(line, sizeof line, "Sub removed %d bytes of arguments (cdecl: the caller does)", removed);
    check(removed == 0 && word == -3, line);
#else
    (void)line;
    printf("--   Sub argument removal: cdecl differs from stdcall on i686 only\n");
#endif
}

int main(void)
{
    char line[200];
    HMODULE plus = LoadLibraryA("plusdemo.dll");
    HMODULE minus = LoadLibraryA("minusdemo.dll");
    check(plus != NULL, "LoadLibrary(plusdemo.dll)");
    check(minus != NULL, "LoadLibrary(minusdemo.dll)");
    if (plus == NULL || minus == NULL) {
        printf("%d passed, %d failed\n", passed, failed);
        return failed;
    }
    /* Both prefer the same image base, so at least one runs relocated: its
       absolute addresses work only through the base relocations. */
    snprintf(line, sizeof line, "loaded side by side at %p and %p (preferred 00400000)",
             (void *)plus, (void *)minus);
    check(plus != minus, line);

    SumProc sum = (SumProc)(void (*)(void))GetProcAddress(plus, "Sum");
    SubProc sub = (SubProc)(void (*)(void))GetProcAddress(minus, "Sub");
    check(sum != NULL, "GetProcAddress(plusdemo, \"Sum\")");
    check(sub != NULL, "GetProcAddress(minusdemo, \"Sub\")");
    if (sum != NULL)
        check_sum(sum);
    if (sub != NULL)
        check_sub(sub);

    check(FreeLibrary(plus) != 0, "FreeLibrary(plusdemo.dll)");
    check(FreeLibrary(minus) != 0, "FreeLibrary(minusdemo.dll)");
    printf("%d passed, %d failed\n", passed, failed);
    return failed;
}
