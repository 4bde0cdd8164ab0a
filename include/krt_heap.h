/* The object heap: the allocator core (support layer), the object model,
 * type guards and Modula-2 storage. */
#ifndef KRT_HEAP_H
#define KRT_HEAP_H

#include "krt_types.h"

KRT_INTERFACE_BEGIN

/* ---- Blocks of the allocator core ---- */
#define xrMM_BLOCK_SIZE 16384u
#define xrMM_BLOCK_USABLE 16336u
#define xrMM_BLOCK_MAGIC 0x12345678u
#define xrMM_CLASSES 22        /* 0 normal, 1..20 small, 21 large */
#define xrMM_LARGE_CLASS 21
#define xrMM_SMALL_CLASSES 20  /* slots of 8 x class bytes */

/* The most the heap may ever hold, 1 GiB: well inside what a 32-bit process
 * can map. It is the system's heap limit, the default KRT_maxmem, and the
 * floating limit's cap above the large blocks. */
#define xrMM_HEAP_CEILING 0x40000000u
/* The floating limit after a cycle: the live bytes times this factor. */
#define xrMM_FLOATING_FACTOR 2.85f

typedef struct xrMM_Block {
  uint32_t bytes;                 /* bytes of memory the block occupies */
  struct xrMM_Block *next;        /* same list, circular behind a sentinel */
  struct xrMM_Block *prev;        /* same list, the other way */
  struct xrMM_Block *addr_next;   /* ascending address order, rebuilt by stack scans */
  uint32_t avail;                 /* free bytes; large: its object's size, header included */
  KRT_ObjHeader *free_list;       /* small: first free slot, chained through type words */
  uint8_t *frontier;              /* small: end of the slots handed out so far */
  uint32_t magic;                 /* xrMM_BLOCK_MAGIC */
  uint8_t size_class;             /* 0 normal, 1..20 slots of 8 x class bytes, 21 large */
  uint8_t unmovable;              /* holds an object that must not move: compaction skips it */
  uint8_t in_b_list;              /* owned by the core: which list holds the block */
  uint8_t reserved[13];           /* unused: the descriptor fills 48 bytes */
} xrMM_Block;

#if defined(__i386__)
KRT_STATIC_ASSERT(sizeof(xrMM_Block) == xrMM_BLOCK_SIZE - xrMM_BLOCK_USABLE, block_descriptor);
KRT_STATIC_ASSERT(offsetof(xrMM_Block, next) == 4, block_next);
KRT_STATIC_ASSERT(offsetof(xrMM_Block, avail) == 16, block_avail);
KRT_STATIC_ASSERT(offsetof(xrMM_Block, magic) == 28, block_magic);
KRT_STATIC_ASSERT(offsetof(xrMM_Block, size_class) == 32, block_class);
KRT_STATIC_ASSERT(offsetof(xrMM_Block, unmovable) == 33, block_unmovable);
#endif

/* ---- Lists, settings and counters ---- */
extern xrMM_Block xrMM_f_blocks[xrMM_CLASSES]; /* sentinels: blocks with free space */
extern xrMM_Block xrMM_b_blocks[xrMM_CLASSES]; /* sentinels: full blocks */

extern KRT_BOOLEAN xrMM_GCAUTO;
extern KRT_BOOLEAN xrMM_DoDefrag;
extern KRT_BOOLEAN xrMM_KRT_AlwaysDefrag;
extern KRT_BOOLEAN xrMM_FloatingHeaplimit;
extern KRT_BOOLEAN xrMM_anchorTracing;
extern KRT_BOOLEAN xrMM_O2MM_init;
extern uint32_t xrMM_GCTHRESCNT;
extern KRT_PROC xrMM_COLLECTOR;
extern KRT_Coroutine *xrMM_GCInvoker;
extern void *xrMM_StackEnd4GC;

extern uint32_t KRT_usedmem, KRT_objects, KRT_busymem, KRT_maxmem, KRT_threshold;
extern uint32_t KRT_smallbusy, KRT_smallused, KRT_normalbusy, KRT_normalused, KRT_largebusy;
extern uint32_t KRT_busylheap, KRT_usedlheap;

/* ---- Operations of the core ---- */
void xrMM_allocate(KRT_ObjHeader **header, uint32_t size, KRT_BOOLEAN typed);
void xrMM_dealloc(KRT_ObjHeader *header);
uint32_t xrMM_getHpObjSize(const KRT_ObjHeader *header);
xrMM_Block *xrMM_getLargeObjBlock(const KRT_ObjHeader *header);
void xrMM_free_block(xrMM_Block *block);
KRT_ObjHeader *xrMM_getFirstBlockAdr(const xrMM_Block *block);
uint8_t *xrMM_getLastBlockAdr1(const xrMM_Block *block);
void xrMM_MakeBusy(xrMM_Block *block);
void xrMM_MakeFree(xrMM_Block *block);
void xrMM_foManager_add(KRT_ObjHeader *run);
void xrMM_foManager_del(KRT_ObjHeader *run);
/* Files the free run kept aside for allocation with the others; a
 * collection calls it before it touches a block. */
void xrMM_ReturnAllocRun(void);
void xrMM_NewBlock(uint32_t size_class, xrMM_Block **block, uint32_t size);
void xrMM_setObjOfsLen(KRT_ObjHeader *header, uint32_t length, uint32_t distance);
void xrMM_ini_type_desc(KRT_TD **td, const char *name, uint32_t name_length, uint32_t size,
                        const uint32_t *script);
uint32_t xrMM_DynarrDescSize(uint32_t dims);
void xrMM_BEGIN(void);
void xrMM_HeapLock(void);
void xrMM_HeapUnlock(void);
/* The block a small or normal object lies in. */
xrMM_Block *xrMM_blockOf(const KRT_ObjHeader *header);

/* ---- Object heap (xrO2MM, xrcO2MM) ---- */
void KRT_NEW(KRT_TD *td, void **p, uint32_t size, KRT_BOOLEAN keep);
void KRT_NEW_OPEN(KRT_TD *td, void **p, uint32_t elem_size, const uint32_t *lengths,
                  uint32_t dims, KRT_BOOLEAN keep);
void KRT_DISPOSE(void **p);
void KRT_DESTRUCTOR(void *obj, void (*finaliser)(void *));
void *KRT_GUARDP_F(void *p, KRT_TD *T);
KRT_TD *KRT_GUARDV_F(KRT_TD *td, KRT_TD *T);
void *KRT_GUARDPE_F(void *p, KRT_TD *T);
KRT_TD *KRT_GUARDVE_F(KRT_TD *td, KRT_TD *T);
void KRT_INIT_O2MM(void);
void KRT_COLLECTOR_PROC(void);
void KRT_MODULEXE(KRT_ModuleDesc *md, uint32_t unused);
void KRT_MODULEDLL(KRT_ModuleDesc **list, KRT_ModuleDesc *md, uint32_t x);
void KRT_DISABLE_COMPONENT(KRT_ModuleDesc *list);
extern KRT_TD *xrO2MM_dynarrs[8];
/* Tags of the pointer-layout scripts. A script is a sequence of items, ended
 * by KRT_TAG_END:
 *   p                            one pointer at p
 *   KRT_TAG_REC td p             a record of type td at p
 *   KRT_TAG_ARR last first       pointers from first to last, both included
 *   KRT_TAG_ARR last KRT_TAG_REC td first
 *                                records of type td from first to last
 * In a type's script p is the field's byte offset plus 4; in a module's
 * script it is the global's address. The variables TAG_END, TAG_ARR and
 * TAG_REC hold the same values for code that reads them. */
enum { KRT_TAG_END = 1, KRT_TAG_ARR = 2, KRT_TAG_REC = 3 };
extern uint32_t TAG_END, TAG_ARR, TAG_REC;

/* ---- Modula-2 storage (xrM2MM) ---- */
void KRT_ALLOCATE(void **p, uint32_t size);
void KRT_DEALLOCATE(void **p);
void KRT_DYNALLOCATE(void **p, uint32_t elem_size, const uint32_t *lengths, uint32_t dims);
void KRT_DYNDEALLOCATE(void **p);
void KRT_DYNCALLOCATE(void **p, uint32_t elem_size, const uint32_t *lengths, uint32_t dims);
void KRT_DYNCDEALLOCATE(void **p);

KRT_INTERFACE_END

#endif
