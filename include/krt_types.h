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

/* An exception source with the last exception raised from it. The ISO
 * module EXCEPTIONS hands out pointers to such records; KRT_rtsSource and
 * KRT_assertSrc point to the sources of every trap and every assertion. */
typedef struct KRT_XSource {
  int32_t number;                 /* number of the last exception raised from it */
  char message[KRT_MESSAGE_SIZE]; /* its message, NUL-terminated; empty: none */
} KRT_XSource;

/* States of a handler frame: armed catches the next raise; raised holds the
 * exception it caught; off and on are passed by a raise, and on raises its
 * source again at KRT_XREMOVE. */
enum { KRT_XARMED = 0, KRT_XRAISED = 1, KRT_XOFFSTATE = 2, KRT_XONSTATE = 3 };
/* What the frame's _setjmp returns: 0 when the block is entered, then the
 * jump code of the transfer back into it. */
enum { KRT_XJUMP_RETRY = 1, KRT_XJUMP_RAISED = 2 };

/* A handler frame: generated code reserves it in the activation of the
 * procedure that has a handler, links it with KRT_XInitHandler and unlinks
 * it with KRT_XREMOVE before the activation ends. */
typedef struct KRT_XHandler {
  uint16_t state;             /* KRT_XARMED, KRT_XRAISED, KRT_XOFFSTATE or KRT_XONSTATE */
  int16_t saved_depth;        /* the coroutine's history depth when the frame was linked */
  KRT_XSource *source;        /* the exception the frame caught; NULL while armed */
  struct KRT_XHandler *next;  /* the next outer frame of the coroutine; NULL: outermost */
  jmp_buf jump_buffer;        /* filled by the owner's _setjmp right after KRT_XInitHandler */
} KRT_XHandler;

/* ---- Procedure history and profile ---- */
/* One per procedure compiled with profiling, reserved by generated code,
 * zeroed but for the name, and passed to KRT_PROC_PRF_F. */
typedef struct KRT_ProfileRec {
  const char *name;            /* the procedure's name */
  uint32_t calls;              /* activations so far; 0: not yet in the profile's list */
  uint32_t self_ticks;         /* clock ticks with the procedure innermost */
  uint32_t total_ticks;        /* clock ticks with it active, once a tick however deep */
  struct KRT_ProfileRec *next; /* the next record of the profile's list, newest first */
  uint16_t flags;              /* bit 0: the procedure is active */
} KRT_ProfileRec;

/* One activation in a coroutine's procedure history. */
typedef struct KRT_HisEntry {
  const char *name;        /* the procedure's name; NULL prints as ??? */
  int16_t line;            /* its line: where it called the next one, or KRT_hline saved last */
  uint16_t flags;          /* 2: a profiled procedure's recursive activation; else 0 */
  KRT_ProfileRec *profile; /* the procedure's profile record; NULL without profiling */
} KRT_HisEntry;

/* ---- Execution context ---- */
#define KRT_TRACE_SIZE 256
#define KRT_HISTORY_SIZE 256
#define KRT_REGISTER_AREA_SIZE 256

/* The context of one coroutine: everything per execution hangs on the
 * running one's record (KRT_GetCurrent). The start-up makes the main
 * program's, COROUTINES makes the others' at the start of their
 * workspaces; the library never allocates one. */
typedef struct KRT_Coroutine {
  int16_t protection;             /* interrupt-protection level (KRT_PROT) */
  void *stack_base;               /* the stack's highest address: every stack scan ends there */
  void *stack_end;                /* stack pointer where it last switched away; NULL: none saved */
  struct KRT_Coroutine *next;     /* next of the ring of all coroutines; a lone one: itself */
  KRT_PROC body;                  /* what the coroutine runs (COROUTINES_NEWCOROUTINE) */
  KRT_XHandler *handler_head;     /* innermost linked handler frame; NULL: none */
  void *trace[KRT_TRACE_SIZE];    /* return addresses found by the last stack scan */
  int16_t trace_count;            /* addresses that scan found; may exceed KRT_TRACE_SIZE */
  char message[KRT_MESSAGE_SIZE]; /* the last unhandled-exception report, NUL-terminated */
  KRT_HisEntry history[KRT_HISTORY_SIZE]; /* entry i: activation i of the history */
  int16_t history_depth;          /* activations entered, not left; may exceed KRT_HISTORY_SIZE */
  uint8_t register_area[KRT_REGISTER_AREA_SIZE]; /* registers copied there for a collection */
  uint32_t register_length;       /* valid bytes of register_area */
  /* Fields below belong to the coroutine implementation of the start-up
   * layer; the library never reads them. */
  void *impl[4];
} KRT_Coroutine;

/* ---- Heap objects ---- */
struct KRT_ModuleDesc;

/* The type descriptor of a record type (or of an array's element type),
 * emitted by generated code as writable data: registration patches it. */
typedef struct KRT_TD {
  uint32_t size;                 /* bytes of one record of the type */
  const char *name;              /* the type's name, NUL-terminated */
  struct KRT_ModuleDesc *module; /* the descriptor of the module declaring it */
  struct KRT_TD *next;           /* the module's next type descriptor; NULL: the last */
  int16_t method_count;          /* entries of methods */
  int16_t level;                 /* extension level: 0 extends nothing, one more a step */
  struct KRT_TD *base[16];       /* base[i]: the ancestor of level i; base[level] itself */
  KRT_PROC *methods;             /* the type-bound procedures, in method order */
  const uint32_t *offsets;       /* pointer-layout script of one record (krt_heap.h) */
  struct KRT_TD *gc_next;        /* the collector's: next descriptor with objects queued */
  void *gc_first;                /* the collector's: first queued object; NULL outside */
  void *gc_last;                 /* the collector's: last queued object */
  struct KRT_TD *actual;         /* the descriptor to use: itself, or its copy (KRT_MODULEDLL) */
  uint32_t magic;                /* KRT_TD_MAGIC in every valid descriptor */
} KRT_TD;

#define KRT_TD_MAGIC 0x93678150u

/* The two words in front of every heap object; a pointer to the object is
 * the address of its data, just past the header. */
typedef struct KRT_ObjHeader {
  KRT_TD *td;    /* the object's type (krt_td_null: no traced pointers); a collection
                  * borrows the word while the object waits to be scanned or has moved */
  uint32_t info; /* size and flags (KRT_OBJ_...), the object's place in its block */
} KRT_ObjHeader;

/* Bits of the info word. internal/xrObjHeader.h names their uses and the
 * invariants the heap's walks rely on. */
#define KRT_OBJ_SIZE_MASK 0x3ff8u   /* size in bytes, header included, of a small or normal object */
#define KRT_OBJ_KEEP 0x4000u        /* survives collections unreachable, until disposed */
#define KRT_OBJ_STORAGE 0x8000u     /* Modula-2 storage: never reclaimed nor scanned */
#define KRT_OBJ_MARK 0x10000u       /* reached in the current collection */
#define KRT_OBJ_FREE 0x20000u       /* free space, not an object */
#define KRT_OBJ_MOVED 0x40000u      /* copied elsewhere: the type word holds the new header */
#define KRT_OBJ_AMBIGUOUS 0x80000u  /* a stack or register word points into it: it must not move */
#define KRT_OBJ_FIXED 0x100000u     /* it must not move */
#define KRT_OBJ_OFFSET_MASK 0xffe00000u /* its place in its block; 0 for a large object */

/* The module descriptor that generated code emits for every module as
 * Module_desc, writable: registration links and patches it. */
typedef struct KRT_ModuleDesc {
  struct KRT_ModuleDesc *next;           /* next registered module (KRT_MODULES); set there */
  struct KRT_ModuleDesc *component_next; /* next module of its component; set by KRT_MODULEDLL */
  const char *name;                      /* the module's name, NUL-terminated */
  const uint32_t *offs;                  /* globals script (Module_offs); NULL: no globals */
  void *cmds;                            /* command table (Module_cmds) or NULL; only kept */
  void *cnms;                            /* command-name table (Module_cnms) or NULL; only kept */
  KRT_TD *types;                         /* the first of its type descriptors; NULL: none */
} KRT_ModuleDesc;

/* ---- Numbers and dates ---- */
/* A 64-bit integer, two's complement (file positions and sizes too). */
typedef struct KRT_INT64 {
  uint32_t low;  /* bits 0 to 31 */
  uint32_t high; /* bits 32 to 63 */
} KRT_INT64;

typedef struct KRT_COMPLEX {
  float re; /* real part */
  float im; /* imaginary part */
} KRT_COMPLEX;

typedef struct KRT_LONGCOMPLEX {
  double re; /* real part */
  double im; /* imaginary part */
} KRT_LONGCOMPLEX;

/* A date and time of the local time zone, unpacked. */
typedef struct KRT_DateTime {
  uint32_t year;              /* the full year, 2024 for 2024 */
  uint32_t month;             /* 1 to 12 */
  uint32_t day;               /* 1 to 31 */
  uint32_t hour;              /* 0 to 23 */
  uint32_t minute;            /* 0 to 59 */
  uint32_t second;            /* 0 to 59 (60 in a leap second) */
  uint32_t fractions;         /* microseconds (KRT_FracsPerSec); 0 where not known */
  int32_t zone;               /* the zone's standard time, minutes west of UTC */
  KRT_BOOLEAN summerTimeFlag; /* the zone has a summer-time rule */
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
