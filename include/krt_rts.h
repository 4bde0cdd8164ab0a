/* Entry points of the run-time library that generated code and library
 * modules call. */
#ifndef KRT_RTS_H
#define KRT_RTS_H

#include "krt_services.h"
#include "krt_arith.h"
#include "krt_heap.h"
#include "krt_memory.h"

/* Every declaration up to KRT_INTERFACE_END gets C linkage and default visibility, so generated
   code, and the components a program linked with -rdynamic loads with dlopen, bind to these names
   while the library's own internals stay hidden. */
KRT_INTERFACE_BEGIN

/* ---- xrThreads ---- */
int32_t KRT_InitThreads(void);
/* The record passed here becomes the one KRT_GetCurrent returns, and the per-execution state hangs
   on it: handler frames, procedure history, trace and the last exception report. */
void KRT_SetCurrent(KRT_Coroutine *co);
KRT_Coroutine *KRT_GetCurrent(void);
void KRT_PrepareToGC(void);
void KRT_FreeAfterGC(void);

/* ---- xosFileIO (console part), xosFmtIO, xosFmtNL ---- */
void KRT_StdOut(const char *text, uint32_t length);
void KRT_StdOutFlush(void);
void KRT_StdOutN(void);
void KRT_StdOutS(const char *text, uint32_t width);
void KRT_StdOutD(uint32_t value, uint32_t width);
void KRT_StdOutH(uint32_t value, uint32_t width);
void KRT_DecToStr(char *buffer, uint32_t *position, uint32_t value);
void KRT_HexToStr(char *buffer, uint32_t *position, uint32_t value);

/* ---- xrExceptions ---- */
void KRT_init_exceptions(void);
/* Generated code links a frame reserved in its activation, then calls _setjmp on the frame's
   jump_buffer. That returns 0 on entry and KRT_XJUMP_RETRY or KRT_XJUMP_RAISED on a transfer back.
   KRT_XREMOVE must unlink the frame before the activation ends. */
void KRT_XInitHandler(KRT_XHandler *frame);
void KRT_XOFF(void);
void KRT_XON(void);
KRT_NORETURN void KRT_XRETRY(void);
void KRT_XREMOVE(void);
KRT_NORETURN void KRT_doRaise(KRT_XSource *source);
/* The number is a trap number of krt_types.h: 0 to KRT_TRAP_LAST_ISO are the language's
   exceptions, and the rest up to KRT_TRAP_LAST are the run-time system's own. */
KRT_NORETURN void KRT_TRAP_F(int32_t number);
KRT_NORETURN void KRT_TRAP_G(int32_t number);
KRT_NORETURN void KRT_ASSERT_F(int32_t code);
KRT_NORETURN void KRT_ASSERT_FC(int32_t code, const char *file, int32_t line);

/* Assertion codes of the memory manager, raised through KRT_ASSERT_F when a
 * check of the heap's consistency fails (a handler reads the code with
 * XEXCEPTIONS_AssertCode). Every code lies in 100..148. Three codes have
 * always stood for two checks each (100, 101, 102): programs may test them,
 * so the checks keep their codes and get a name each.
 * X(name, code, what failed) */
#define KRT_ASSERTIONS(X)                                                                  \
  X(KRT_ASSERT_FREE_DESCRIPTOR, 100, "an object to be freed has an invalid type descriptor") \
  X(KRT_ASSERT_FREE_ARRAY_DATA, 101,                                                     \
    "the data of a dynamic array to be freed has an invalid type descriptor")             \
  X(KRT_ASSERT_FREE_LARGE_BLOCK, 101, "a large block to be freed has an invalid block descriptor") \
  X(KRT_ASSERT_FINALISE_NIL, 102, "a finaliser is registered for NIL")                    \
  X(KRT_ASSERT_GUARD_DESCRIPTOR, 102, "a type guard meets an invalid type descriptor")    \
  X(KRT_ASSERT_FINALISE_NIL_PROC, 103, "a NIL finaliser is registered")                   \
  X(KRT_ASSERT_FINALISE_KEPT, 104, "a finaliser is registered for a kept or storage object") \
  X(KRT_ASSERT_FINALISE_DESCRIPTOR, 105,                                                 \
    "a finaliser is registered for an object with an invalid type descriptor")            \
  X(KRT_ASSERT_MARK_DESCRIPTOR, 109, "marking reaches an object with an invalid type descriptor") \
  X(KRT_ASSERT_SCRIPT_ARRAY, 112,                                                        \
    "a pointer-layout script names an array of records with an invalid descriptor")       \
  X(KRT_ASSERT_SCRIPT_RECORD, 113, "a pointer-layout script names a record with an invalid descriptor") \
  X(KRT_ASSERT_GLOBALS_RECORD, 114, "a module's globals script names a record with an invalid descriptor") \
  X(KRT_ASSERT_GLOBALS_ARRAY, 116,                                                       \
    "a module's globals script names an array of records with an invalid descriptor")     \
  X(KRT_ASSERT_MARK_KEPT_FINALISED, 119, "a finalisable object carries keep or storage")  \
  X(KRT_ASSERT_SCAN_FIRST_BLOCK, 121, "the stack scan meets a corrupt first block descriptor") \
  X(KRT_ASSERT_SCAN_LATER_BLOCK, 123, "the stack scan meets a corrupt block descriptor")  \
  X(KRT_ASSERT_LARGE_DESCRIPTOR, 148, "a large object has an invalid type descriptor")

/* Each X entry becomes an enumerator equal to its code; the texts are dropped. A C enum allows
   equal values, so KRT_ASSERT_FREE_ARRAY_DATA and KRT_ASSERT_FREE_LARGE_BLOCK are both 101, and a
   switch cannot have a case for both names. */
enum {
/* Expands to "name = code," and is undefined right after, so another expansion of KRT_ASSERTIONS
   can reuse the name. */
#define KRT_ASSERTION_CODE(name, code, text) name = code,
  KRT_ASSERTIONS(KRT_ASSERTION_CODE)
#undef KRT_ASSERTION_CODE
  KRT_ASSERT_FIRST = 100,
  KRT_ASSERT_LAST = 148
};

/* ---- xrcChecks ---- */
uint32_t KRT_CHKINX_F(uint32_t index, uint32_t length);
uint32_t KRT_CHKINXL_F(uint32_t index, uint32_t length);
int32_t KRT_CHKS_F(int32_t value);
int32_t KRT_CHKSL_F(int32_t value);
int32_t KRT_CHK_F(int32_t value, int32_t low, int32_t high);
int32_t KRT_CHKL_F(int32_t value, int32_t low, int32_t high);
uint32_t KRT_CHKU_F(uint32_t value, uint32_t low, uint32_t high);
uint32_t KRT_CHKUL_F(uint32_t value, uint32_t low, uint32_t high);
void *KRT_CHKNIL_F(void *pointer);
KRT_PROC KRT_CHKPROC_F(KRT_PROC proc);

/* ---- xrcIncDec: (address of variable, amount, low, high) -> new value ---- */
uint32_t KRT_INCC(uint8_t *var, uint32_t amount, uint32_t low, uint32_t high);
int32_t KRT_INCS(int8_t *var, int32_t amount, int32_t low, int32_t high);
int32_t KRT_INCI(int16_t *var, int32_t amount, int32_t low, int32_t high);
int32_t KRT_INC(int32_t *var, int32_t amount, int32_t low, int32_t high);
uint32_t KRT_INCUS(uint8_t *var, uint32_t amount, uint32_t low, uint32_t high);
uint32_t KRT_INCUI(uint16_t *var, uint32_t amount, uint32_t low, uint32_t high);
uint32_t KRT_INCU(uint32_t *var, uint32_t amount, uint32_t low, uint32_t high);
/* The same widths and argument order as the INC family above, counting down by amount. */
uint32_t KRT_DECC(uint8_t *var, uint32_t amount, uint32_t low, uint32_t high);
int32_t KRT_DECS(int8_t *var, int32_t amount, int32_t low, int32_t high);
int32_t KRT_DECI(int16_t *var, int32_t amount, int32_t low, int32_t high);
int32_t KRT_DEC(int32_t *var, int32_t amount, int32_t low, int32_t high);
uint32_t KRT_DECUS(uint8_t *var, uint32_t amount, uint32_t low, uint32_t high);
uint32_t KRT_DECUI(uint16_t *var, uint32_t amount, uint32_t low, uint32_t high);
uint32_t KRT_DECU(uint32_t *var, uint32_t amount, uint32_t low, uint32_t high);

/* ---- xrHistory, xrnStkScan ---- */
void KRT_PROC_INP_F(const char *name, int32_t line);
void KRT_PROC_PRF_F(const char *name, int32_t line, KRT_ProfileRec *record);
void KRT_PROC_OUT_F(void);
/* The depth has the type of KRT_Coroutine.history_depth and KRT_XHandler.saved_depth, so a saved
   value can be handed back to KRT_HIS_RESTORE unchanged. */
void KRT_HIS_SAVE(int16_t *depth);
void KRT_HIS_RESTORE(int16_t depth);
void KRT_show_history(void);
void KRT_Profiler_clock(void);
void KRT_show_profile(void);
void KRT_scanStackHistory(void *from, void *to, KRT_BOOLEAN exact_first);
void KRT_STACK_SCAN_PROC(void *from, void *to, KRT_BOOLEAN exact_first);

/* ---- XEXCEPTIONS ---- */
enum { XEXCEPTIONS_guardException, XEXCEPTIONS_heapException, XEXCEPTIONS_castException,
       XEXCEPTIONS_userBreakException, XEXCEPTIONS_unloadedDLLException,
       XEXCEPTIONS_otherException };
KRT_BOOLEAN XEXCEPTIONS_IsRTSException(void);
uint32_t XEXCEPTIONS_RTSException(void);
KRT_BOOLEAN XEXCEPTIONS_IsAssertException(void);
int32_t XEXCEPTIONS_AssertCode(void);
void XEXCEPTIONS_BEGIN(void);

/* ---- XRaise ---- */
void XRaise_RAISE(uint32_t unused, const char *message, uint32_t length);
void XRaise_BEGIN(void);

/* ---- xosExit, xosIpts, xrcCrtnStart, XPrs ---- */
void KRT_iniexit(void);
void KRT_atexit(KRT_PROC proc);
KRT_NORETURN void KRT_doexit(int32_t status);
void KRT_EnableIpts(void);
void KRT_DisableIpts(void);
void KRT_SaveIptHandler(void);
void KRT_RestoreIptHandler(void);
int32_t KRT_SetIptHandler(void);
KRT_NORETURN void Coroutine_start(void);
extern uint32_t XPrs_current;
void XPrs_BEGIN(void);

/* ---- xrStrings, xrStrCmp ---- */
uint32_t KRT_CAP(uint32_t ch);
char *KRT_COPY(const char *src, uint32_t src_length, char *dst, uint32_t dst_length);
uint32_t KRT_LENGTH(const char *text, uint32_t length);
/* Strings are passed as an address with a length, one pair per operand, so a and b may have
   different lengths. */
int32_t KRT_STRCMP_PROC(const char *a, uint32_t a_length, const char *b, uint32_t b_length);
/* Same signatures as KRT_LENGTH and KRT_STRCMP_PROC above; a caller may bind either name. */
uint32_t _KRT_LENGTH(const char *text, uint32_t length);
int32_t _KRT_STRCMP_PROC(const char *a, uint32_t a_length, const char *b, uint32_t b_length);

/* Pops the default visibility pushed at KRT_INTERFACE_BEGIN and closes the C linkage block. */
KRT_INTERFACE_END

#endif
