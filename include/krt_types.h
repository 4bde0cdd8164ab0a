/* Shared records of the run-time library, as generated code sees them.
 * Plain C99 that C and C++ compilers both accept; every layout is pinned by
 * static assertions for the 32-bit x86 target. */
#ifndef KRT_TYPES_H
#define KRT_TYPES_H

#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KRT_EXTERN_C_BEGIN extern "C" {
#define KRT_EXTERN_C_END }
#define KRT_STATIC_ASSERT(cond, name) static_assert(cond, #name)
#else
#define KRT_EXTERN_C_BEGIN
#define KRT_EXTERN_C_END
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KRT_STATIC_ASSERT(cond, name) _Static_assert(cond, #name)
#else
#define KRT_STATIC_ASSERT(cond, name) typedef char krt_assert_##name[(cond) ? 1 : -1]
#endif
#endif

#if defined(__GNUC__)
#define KRT_NORETURN __attribute__((noreturn))
#else
#define KRT_NORETURN
#endif

/* What these headers declare is the library's interface, and they wrap it
 * in KRT_INTERFACE_BEGIN and KRT_INTERFACE_END: C linkage, and default
 * visibility for every entry point and variable declared between them. The
 * library itself is compiled with hidden visibility, so its internals stay
 * local to the program that links it, while a program linked with -rdynamic
 * exports the interface to the components it loads with dlopen. */
#if defined(__GNUC__)
#define KRT_INTERFACE_BEGIN KRT_EXTERN_C_BEGIN _Pragma("GCC visibility push(default)")
#define KRT_INTERFACE_END _Pragma("GCC visibility pop") KRT_EXTERN_C_END
#else
#define KRT_INTERFACE_BEGIN KRT_EXTERN_C_BEGIN
#define KRT_INTERFACE_END KRT_EXTERN_C_END
#endif

KRT_INTERFACE_BEGIN

typedef uint8_t KRT_BOOLEAN; /* one byte: 0 FALSE, 1 TRUE */
typedef void (*KRT_PROC)(void);

/* ---- Trap numbers: 0..14 follow the ISO M2EXCEPTION enumeration ---- */
enum {
  KRT_TRAP_indexException = 0,
  KRT_TRAP_rangeException = 1,
  KRT_TRAP_caseSelectException = 2,
  KRT_TRAP_invalidLocation = 3,
  KRT_TRAP_functionException = 4,
  KRT_TRAP_wholeValueException = 5,
  KRT_TRAP_wholeDivException = 6,
  KRT_TRAP_realValueException = 7,
  KRT_TRAP_realDivException = 8,
  KRT_TRAP_complexValueException = 9,
  KRT_TRAP_complexDivException = 10,
  KRT_TRAP_protException = 11,
  KRT_TRAP_sysException = 12,
  KRT_TRAP_coException = 13,
  KRT_TRAP_exException = 14,
  KRT_TRAP_assert = 15,
  KRT_TRAP_guard = 16,
  KRT_TRAP_noMemory = 17,
  KRT_TRAP_internal = 18,
  KRT_TRAP_typeCast = 19,
  KRT_TRAP_userBreak = 20,
  KRT_TRAP_unloadedDLL = 21,
  KRT_TRAP_stackOverflow = 22,
  /* The last of the language's exceptions; the run-time system's own follow. */
  KRT_TRAP_LAST_ISO = KRT_TRAP_exException,
  KRT_TRAP_LAST = KRT_TRAP_stackOverflow
};

/* ---- Exceptions ---- */
#define KRT_MESSAGE_SIZE 1024

typedef struct KRT_XSource {
  int32_t number;
  char message[KRT_MESSAGE_SIZE];
} KRT_XSource;

enum { KRT_XARMED = 0, KRT_XRAISED = 1, KRT_XOFFSTATE = 2, KRT_XONSTATE = 3 };
/* What the frame's _setjmp returns: 0 when the block is entered, then the
 * jump code of the transfer back into it. */
enum { KRT_XJUMP_RETRY = 1, KRT_XJUMP_RAISED = 2 };

typedef struct KRT_XHandler {
  uint16_t state;
  int16_t saved_depth;
  KRT_XSource *source;
  struct KRT_XHandler *next;
  jmp_buf jump_buffer;
} KRT_XHandler;

/* ---- Procedure history and profile ---- */
typedef struct KRT_ProfileRec {
  const char *name;
  uint32_t calls;
  uint32_t self_ticks;
  uint32_t total_ticks;
  struct KRT_ProfileRec *next;
  uint16_t flags;
} KRT_ProfileRec;

typedef struct KRT_HisEntry {
  const char *name;
  int16_t line;
  uint16_t flags;
  KRT_ProfileRec *profile;
} KRT_HisEntry;

/* ---- Execution context ---- */
#define KRT_TRACE_SIZE 256
#define KRT_HISTORY_SIZE 256
#define KRT_REGISTER_AREA_SIZE 256

typedef struct KRT_Coroutine {
  int16_t protection;
  void *stack_base;
  void *stack_end;
  struct KRT_Coroutine *next;
  KRT_PROC body;
  KRT_XHandler *handler_head;
  void *trace[KRT_TRACE_SIZE];
  int16_t trace_count;
  char message[KRT_MESSAGE_SIZE];
  KRT_HisEntry history[KRT_HISTORY_SIZE];
  int16_t history_depth;
  uint8_t register_area[KRT_REGISTER_AREA_SIZE];
  uint32_t register_length;
  /* Fields below belong to the coroutine implementation of the start-up
   * layer; the library never reads them. */
  void *impl[4];
} KRT_Coroutine;

/* ---- Heap objects ---- */
struct KRT_ModuleDesc;

typedef struct KRT_TD {
  uint32_t size;
  const char *name;
  struct KRT_ModuleDesc *module;
  struct KRT_TD *next;
  int16_t method_count;
  int16_t level;
  struct KRT_TD *base[16];
  KRT_PROC *methods;
  const uint32_t *offsets;
  struct KRT_TD *gc_next;
  void *gc_first;
  void *gc_last;
  struct KRT_TD *actual;
  uint32_t magic;
} KRT_TD;

#define KRT_TD_MAGIC 0x93678150u

typedef struct KRT_ObjHeader {
  KRT_TD *td;
  uint32_t info;
} KRT_ObjHeader;

#define KRT_OBJ_SIZE_MASK 0x3ff8u
#define KRT_OBJ_KEEP 0x4000u
#define KRT_OBJ_STORAGE 0x8000u
#define KRT_OBJ_MARK 0x10000u
#define KRT_OBJ_FREE 0x20000u
#define KRT_OBJ_MOVED 0x40000u
#define KRT_OBJ_AMBIGUOUS 0x80000u
#define KRT_OBJ_FIXED 0x100000u
#define KRT_OBJ_OFFSET_MASK 0xffe00000u

typedef struct KRT_ModuleDesc {
  struct KRT_ModuleDesc *next;
  struct KRT_ModuleDesc *component_next;
  const char *name;
  const uint32_t *offs;
  void *cmds;
  void *cnms;
  KRT_TD *types;
} KRT_ModuleDesc;

/* ---- Numbers and dates ---- */
typedef struct KRT_INT64 {
  uint32_t low;
  uint32_t high;
} KRT_INT64;

typedef struct KRT_COMPLEX {
  float re;
  float im;
} KRT_COMPLEX;

typedef struct KRT_LONGCOMPLEX {
  double re;
  double im;
} KRT_LONGCOMPLEX;

typedef struct KRT_DateTime {
  uint32_t year;
  uint32_t month;
  uint32_t day;
  uint32_t hour;
  uint32_t minute;
  uint32_t second;
  uint32_t fractions;
  int32_t zone;
  KRT_BOOLEAN summerTimeFlag;
} KRT_DateTime;

/* ---- Layout checks (32-bit x86) ---- */
#if defined(__i386__)
KRT_STATIC_ASSERT(sizeof(void *) == 4, pointer_is_32_bit);
KRT_STATIC_ASSERT(offsetof(KRT_XSource, message) == 4, xsource_message);
KRT_STATIC_ASSERT(sizeof(KRT_XSource) == 1028, xsource_size);
KRT_STATIC_ASSERT(offsetof(KRT_XHandler, saved_depth) == 2, xhandler_depth);
KRT_STATIC_ASSERT(offsetof(KRT_XHandler, source) == 4, xhandler_source);
KRT_STATIC_ASSERT(offsetof(KRT_XHandler, next) == 8, xhandler_next);
KRT_STATIC_ASSERT(offsetof(KRT_XHandler, jump_buffer) == 12, xhandler_jmpbuf);
KRT_STATIC_ASSERT(sizeof(KRT_HisEntry) == 12, hisentry_size);
KRT_STATIC_ASSERT(offsetof(KRT_HisEntry, flags) == 6, hisentry_flags);
KRT_STATIC_ASSERT(offsetof(KRT_ProfileRec, next) == 16, profile_next);
KRT_STATIC_ASSERT(offsetof(KRT_ProfileRec, flags) == 20, profile_flags);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, stack_base) == 4, co_stack_base);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, stack_end) == 8, co_stack_end);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, next) == 12, co_next);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, body) == 16, co_body);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, handler_head) == 20, co_handler_head);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, trace) == 24, co_trace);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, trace_count) == 1048, co_trace_count);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, message) == 1050, co_message);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, history) == 2076, co_history);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, history_depth) == 5148, co_history_depth);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, register_area) == 5150, co_register_area);
KRT_STATIC_ASSERT(offsetof(KRT_Coroutine, register_length) == 5408, co_register_length);
KRT_STATIC_ASSERT(sizeof(KRT_TD) == 28 * 4, td_size);
KRT_STATIC_ASSERT(offsetof(KRT_TD, method_count) == 16, td_method_count);
KRT_STATIC_ASSERT(offsetof(KRT_TD, level) == 18, td_level);
KRT_STATIC_ASSERT(offsetof(KRT_TD, base) == 20, td_base);
KRT_STATIC_ASSERT(offsetof(KRT_TD, methods) == 84, td_methods);
KRT_STATIC_ASSERT(offsetof(KRT_TD, actual) == 104, td_actual);
KRT_STATIC_ASSERT(offsetof(KRT_TD, magic) == 108, td_magic);
KRT_STATIC_ASSERT(sizeof(KRT_ObjHeader) == 8, objheader_size);
KRT_STATIC_ASSERT(sizeof(KRT_ModuleDesc) == 7 * 4, moduledesc_size);
KRT_STATIC_ASSERT(sizeof(KRT_INT64) == 8, int64_size);
KRT_STATIC_ASSERT(sizeof(KRT_COMPLEX) == 8, complex_size);
KRT_STATIC_ASSERT(sizeof(KRT_LONGCOMPLEX) == 16, longcomplex_size);
KRT_STATIC_ASSERT(offsetof(KRT_DateTime, zone) == 28, datetime_zone);
KRT_STATIC_ASSERT(offsetof(KRT_DateTime, summerTimeFlag) == 32, datetime_flag);
#endif

KRT_INTERFACE_END

#endif
