/* Memory management: the counting tree and the operating-system memory
 * layer. Plain C99 that C and C++ compilers both accept. */
#ifndef KRT_MEMORY_H
#define KRT_MEMORY_H

#include "krt_types.h"

KRT_INTERFACE_BEGIN

/* ---- xrDTree ---- */
/* A multiset of keys 0..2047 in a complete binary tree of counters: entry i
 * has the children 2i and 2i+1, leaf 2048+k counts the elements of key k and
 * every inner entry holds the sum of its children (entry 0 is unused).
 * Keys outside 0..2047 are ignored (find returns -1). */
#define KRT_DTREE_KEYS 2048
#define KRT_DTREE_SIZE 4096
extern uint32_t xrDTree_dTree[KRT_DTREE_SIZE];
/* Empties the tree and builds the table that find jumps through. */
void xrDTree_init(void);
/* Add or remove one element of key k, keeping every inner sum exact. */
void xrDTree_ins(int32_t k);
void xrDTree_del(int32_t k);
/* Change leaf k only; xrDTree_recalc then restores all the inner sums. */
void xrDTree_weakIns(int32_t k);
void xrDTree_weakDel(int32_t k);
void xrDTree_recalc(void);
/* Takes one element and returns its key: the smallest key >= k for an odd
 * k, the smallest key >= k+1 for an even k; -1 when there is none. */
int32_t xrDTree_find(int32_t k);
void xrDTree_BEGIN(void);

/* ---- xosMalloc ---- */
/* Thin wrappers of the system allocator; NIL when it has no memory.
 * KRT_gmalloc is for storage that the program keeps to its end. */
void *KRT_malloc(uint32_t size);
void KRT_free(void *address);
void *KRT_gmalloc(uint32_t size);
void KRT_gfree(void *address);
void KRT_InitHeap(void);
void KRT_DestroyHeap(void);

/* ---- xosMem ---- */
/* Sets the n 32-bit words at address to 0. */
void KRT_ZEROMEM(void *address, uint32_t n);
void *KRT_AllocMem(uint32_t size);
void KRT_InitMem(void);
/* 0xFFFFFFFF: the amount is not known on this platform. */
#define KRT_PHYSMEM_UNKNOWN 0xFFFFFFFFu
uint32_t KRT_GetAvailablePhysicalMemory(void);
/* *limit := 1073741824. */
void KRT_SetSystemDependentHeapLimit(uint32_t *limit);

/* ---- xosBalls ---- */
/* Reserves n blocks of s bytes of address space without access and returns
 * the start, NIL on failure (also when n * s does not fit in 32 bits). */
void *KRT_initBalls(uint32_t n, uint32_t s);
/* Makes the block at address readable and writable; returns address. */
void *KRT_allocBlock(void *address);
/* Makes the block at address inaccessible again; it stays reserved. */
void KRT_freeBlock(void *address);
/* Gives the whole reserved range back to the system. */
void KRT_freeAll(void);

/* ---- xrBlockManager ---- */
/* Fixed-size blocks from KRT_malloc; 16384 bytes until init sets a size. */
void xrBlockManager_init(uint32_t size);
void *xrBlockManager_alloc(void);
void xrBlockManager_free(void *block);
void xrBlockManager_exit(void);
void xrBlockManager_BEGIN(void);

/* ---- LocalHeap ---- */
/* A heap of word-aligned pieces carved from blocks of the block manager;
 * freed pieces of up to LocalHeap_LISTS - 1 words wait on free lists by
 * exact size, pieces above LocalHeap_SPACE words come from Storage. */
#define LocalHeap_LISTS 128
#define LocalHeap_SPACE 4093u  /* words of space in a block, after its two header words */
#define LocalHeap_BLOCK_BYTES 16384u /* what a block counts for */
typedef struct LocalHeap_Rec {
  uint32_t used;                     /* words handed out, pieces of up to LocalHeap_SPACE words */
  KRT_BOOLEAN split;                 /* a free piece was split since the last new block */
  uint8_t split_pad[3];              /* unused */
  void *free_lists[LocalHeap_LISTS]; /* [n]: free pieces of n words, linked through word 0 */
  uint32_t *block;                   /* current block: word 0 next (older) block, word 1 capacity */
  uint32_t rest;                     /* free words at the start of the current block's space */
  uint32_t *large;                   /* pieces from Storage: word 0 next, word 1 size in words */
} LocalHeap_Rec;
typedef LocalHeap_Rec *LocalHeap_Heap;
#if defined(__i386__)
KRT_STATIC_ASSERT(sizeof(LocalHeap_Rec) == 133 * 4, localheap_record);
KRT_STATIC_ASSERT(offsetof(LocalHeap_Rec, free_lists) == 8, localheap_lists);
KRT_STATIC_ASSERT(offsetof(LocalHeap_Rec, block) == 520, localheap_block);
#endif
void LocalHeap_Create(LocalHeap_Heap *heap);
void LocalHeap_ALLOCATE(LocalHeap_Heap heap, void **p, uint32_t size);
void LocalHeap_DEALLOCATE(LocalHeap_Heap heap, void **p, uint32_t size);
void LocalHeap_DEALLOCATE_ALL(LocalHeap_Heap heap);
void LocalHeap_Destroy(LocalHeap_Heap heap);
void LocalHeap_BEGIN(void);

KRT_INTERFACE_END

#endif
