/* The ISO library modules the run-time library builds on: COROUTINES,
 * EXCEPTIONS, M2EXCEPTION, TERMINATION and Storage (the support layer). */
#ifndef KRT_ISO_H
#define KRT_ISO_H

#include "krt_types.h"

KRT_INTERFACE_BEGIN

/* ---- COROUTINES: a COROUTINE is the address of its KRT_Coroutine ---- */
typedef KRT_Coroutine *COROUTINES_COROUTINE;

/* Smallest stack a coroutine gets: room for a few frames and a raise. A
 * workspace too small for a protected page below its stack has a check word
 * at the stack's bottom instead, checked at every transfer. */
#define COROUTINES_MIN_STACK 2048
/* Smallest workspace that holds a coroutine record and a usable stack. */
#define COROUTINES_MIN_WORKSPACE (sizeof(KRT_Coroutine) + COROUTINES_MIN_STACK)

void COROUTINES_BEGIN(void);
void COROUTINES_NEWCOROUTINE(KRT_PROC body, void *workspace, uint32_t size,
                             COROUTINES_COROUTINE *coroutine, int16_t protection);
void COROUTINES_TRANSFER(COROUTINES_COROUTINE *from, COROUTINES_COROUTINE to);
COROUTINES_COROUTINE COROUTINES_CURRENT(void);

/* ---- EXCEPTIONS: a source is the address of its KRT_XSource ---- */
typedef KRT_XSource *EXCEPTIONS_ExceptionSource;

void EXCEPTIONS_BEGIN(void);
void EXCEPTIONS_AllocateSource(EXCEPTIONS_ExceptionSource *source);
KRT_NORETURN void EXCEPTIONS_RAISE(EXCEPTIONS_ExceptionSource source, uint32_t number,
                                   const char *message, uint32_t length);
KRT_BOOLEAN EXCEPTIONS_IsExceptionalExecut(void);
KRT_BOOLEAN EXCEPTIONS_IsCurrentSource(EXCEPTIONS_ExceptionSource source);
uint32_t EXCEPTIONS_CurrentNumber(EXCEPTIONS_ExceptionSource source);
void EXCEPTIONS_GetMessage(char *text, uint32_t length);

/* ---- M2EXCEPTION ---- */
void M2EXCEPTION_BEGIN(void);
KRT_BOOLEAN M2EXCEPTION_IsM2Exception(void);
uint32_t M2EXCEPTION_M2Exception(void);

/* ---- TERMINATION ---- */
void TERMINATION_BEGIN(void);
KRT_BOOLEAN TERMINATION_IsTerminating(void);
KRT_BOOLEAN TERMINATION_HasHalted(void);
/* Called by the exit entry when the program halts on purpose. */
void TERMINATION_NoteHalt(void);

/* ---- ProgEnv: the program's environment (only its initialisation) ---- */
void ProgEnv_BEGIN(void);

/* ---- Storage: general storage of the program, on the system allocator ---- */
void Storage_BEGIN(void);
/* *address := size bytes of new storage, or NIL. */
void Storage_ALLOCATE(void **address, uint32_t size);
/* Frees storage of Storage_ALLOCATE (size as allocated); *address := NIL. */
void Storage_DEALLOCATE(void **address, uint32_t size);

/* ---- Printf: formats a record of 32-bit arguments into dest ---- */
void Printf_sprintf(char *dest, uint32_t capacity, const char *format, uint32_t format_length,
                    const void *args, uint32_t args_size);

KRT_INTERFACE_END

#endif
