/* Core run-time services and program start-up (the support layer). */
#ifndef KRT_SERVICES_H
#define KRT_SERVICES_H

#include "krt_types.h"

KRT_INTERFACE_BEGIN

/* Status with which KRT_ABORT ends the program. */
#define KRT_ABORT_STATUS 2

/* Start-up: a generated main calls KRT_Startup first, then the body of the
 * main module, then returns 0 (procedures registered with KRT_FINALEXE and
 * KRT_FINALLY run when the process exits normally). */
void KRT_Startup(int argc, char **argv);
KRT_Coroutine *KRT_MainCoroutine(void);

KRT_NORETURN void KRT_longjmp(jmp_buf buffer, int32_t code);
void KRT_CopyJmpBuf(KRT_Coroutine *co);
KRT_NORETURN void KRT_ABORT(void);

void KRT_MODULE(KRT_ModuleDesc *desc);
extern KRT_ModuleDesc *KRT_MODULES;

void KRT_InitDesc(uint32_t *desc, uint32_t *size, const uint32_t *lengths, uint32_t dims);

KRT_NORETURN void KRT_TRAP_NIL(void);
KRT_NORETURN void KRT_TRAP_INDEX(void);
KRT_NORETURN void KRT_TRAP_RANGE(void);
KRT_NORETURN void KRT_TRAP_OVERFL(void);

int32_t KRT_DIV_F(int32_t dividend, int32_t divisor);
float KRT_DIVR_F(float a, float b);
double KRT_DIVL_F(double a, double b);
uint32_t KRT_TRUNCC(double value, uint32_t low, uint32_t high);

uint32_t KRT_IS_CALL(uint32_t word);

void KRT_FINALEXE(KRT_PROC proc);
void KRT_FINALLY(KRT_PROC proc);

void KRT_Profiler(void);

extern int32_t KRT_hline;
extern int32_t KRT_argc;
extern char **KRT_argv;
extern KRT_XSource *KRT_rtsSource;
extern KRT_XSource *KRT_assertSrc;
extern KRT_TD *krt_td_null;

KRT_INTERFACE_END

#endif
