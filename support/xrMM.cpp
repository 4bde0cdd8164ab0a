// The allocator core of the object heap. It carves objects out of blocks of
// 16384 bytes, each headed by a 48-byte block descriptor:
//   - small objects (up to 160 bytes with their header) live in slots of
//     8 x class bytes, one class per block; a slot comes from the block's
//     free list or from the frontier, with no search;
//   - normal objects (up to the 16336 usable bytes of a block) are cut from
//     free runs found through the counting tree, keyed by size in 8-byte
//     units;
//   - a large object gets a block of its own, mapped for it.
// It also decides when to collect: when automatic collection is on and the
// allocation budget, which every cycle renews, does not cover an object, or
// when a new block would pass the heap limit.
#include <string.h>
#include <sys/mman.h>

#include "i386/krtI386.h"
#include "krt_heap.h"
#include "krt_memory.h"
#include "krt_rts.h"
#include "xrMM.h"
#include "xrObjHeader.h"

extern "C" {
xrMM_Block xrMM_f_blocks[xrMM_CLASSES];
xrMM_Block xrMM_b_blocks[xrMM_CLASSES];

// Settings, with the defaults a program starts with (docs/heap.md).
KRT_BOOLEAN xrMM_GCAUTO = 1;
KRT_BOOLEAN xrMM_DoDefrag = 0;
KRT_BOOLEAN xrMM_KRT_AlwaysDefrag = 0;
KRT_BOOLEAN xrMM_FloatingHeaplimit = 0;
KRT_BOOLEAN xrMM_anchorTracing = 0;
KRT_BOOLEAN xrMM_O2MM_init = 0;
uint32_t KRT_threshold = 48u << 20;
uint32_t KRT_maxmem = xrMM_HEAP_CEILING;
uint32_t xrMM_GCTHRESCNT = 48u << 20;
KRT_PROC xrMM_COLLECTOR = nullptr;
KRT_Coroutine *xrMM_GCInvoker = nullptr;
void *xrMM_StackEnd4GC = nullptr;

uint32_t KRT_usedmem = 0, KRT_objects = 0, KRT_busymem = 0;
uint32_t KRT_smallbusy = 0, KRT_smallused = 0, KRT_normalbusy = 0, KRT_normalused = 0;
uint32_t KRT_largebusy = 0, KRT_busylheap = 0, KRT_usedlheap = 0;
}

uint8_t krt::xrMM::cause = krt::xrMM::EXPLICIT;

// The allocation fast path's hidden names (xrMM.h).
extern uint32_t krt::xrMM::budget __attribute__((alias("xrMM_GCTHRESCNT")));
extern uint32_t krt::xrMM::usedmem __attribute__((alias("KRT_usedmem")));
extern uint32_t krt::xrMM::objects __attribute__((alias("KRT_objects")));
extern uint32_t krt::xrMM::usedlheap __attribute__((alias("KRT_usedlheap")));
extern xrMM_Block krt::xrMM::f_blocks[xrMM_CLASSES] __attribute__((alias("xrMM_f_blocks")));

namespace {

using krt::xrHeader::GRAIN;
using krt::xrMM::HEADER;
using krt::xrMM::NORMAL_MAX;
using krt::xrMM::SMALL_MAX;
constexpr uint32_t FIRST = sizeof(xrMM_Block);  // first object header, from the block
constexpr uint32_t PAGE = 4096;
constexpr uint32_t LARGEST_OBJECT = 0x7fff0000;   // data bytes; more is never granted
constexpr uint32_t CHUNK_BLOCKS = 64;             // blocks mapped at a time

using krt::xrHeader::bytes_of;
using krt::xrHeader::stamp_free;
using krt::xrHeader::stamp_free_at;

// The most the heap may ever hold, whatever the floating limit says.
uint32_t system_limit = xrMM_HEAP_CEILING;

// ---- Lists ----

void list_init(xrMM_Block *s) { s->next = s->prev = s; }

void unlink(xrMM_Block *b) {
  b->prev->next = b->next;
  b->next->prev = b->prev;
  b->next = b->prev = nullptr;
}

void push_front(xrMM_Block *sentinel, xrMM_Block *b) {
  b->next = sentinel->next;
  b->prev = sentinel;
  sentinel->next->prev = b;
  sentinel->next = b;
}

__attribute__((constructor)) void init_lists() {
  // A list's sentinel carries the list's size class.
  for (int c = 0; c < xrMM_CLASSES; c++) {
    list_init(&xrMM_f_blocks[c]);
    list_init(&xrMM_b_blocks[c]);
    xrMM_f_blocks[c].size_class = xrMM_b_blocks[c].size_class = uint8_t(c);
  }
  xrDTree_init();
  KRT_SetSystemDependentHeapLimit(&system_limit);
}

// ---- Blocks from the system ----

xrMM_Block *spare = nullptr;       // given-back 16384-byte blocks, linked through next
uint8_t *chunk_next = nullptr;     // unused part of the chunk mapped last
uint8_t *chunk_end = nullptr;
uint32_t mapped = 0;               // bytes held from the system: chunks and large blocks

uint8_t *map(uint32_t bytes) {
  void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  mapped += bytes;
  return static_cast<uint8_t *>(p);
}

void unmap(void *p, uint32_t bytes) {
  munmap(p, bytes);
  mapped -= bytes;
}

// A 16384-byte block from the chunk mapped last, or from a new chunk. When
// the system refuses a chunk, a single block is asked for, so that the
// heap can use the last of the address space; when that is refused too,
// nothing changes and the next request asks again.
uint8_t *carve_block() {
  if (chunk_next == chunk_end) {
    uint32_t bytes = CHUNK_BLOCKS * xrMM_BLOCK_SIZE;
    uint8_t *chunk = map(bytes);
    if (chunk == nullptr) chunk = map(bytes = xrMM_BLOCK_SIZE);
    if (chunk == nullptr) return nullptr;
    chunk_next = chunk;
    chunk_end = chunk + bytes;
  }
  uint8_t *b = chunk_next;
  chunk_next += xrMM_BLOCK_SIZE;
  return b;
}

// A block of `bytes` bytes for class c, counted in KRT_busymem; none when it
// would pass the heap limit or the system has no memory.
xrMM_Block *new_block(uint8_t c, uint32_t bytes) {
  if (bytes > KRT_maxmem - KRT_busymem || KRT_busymem > KRT_maxmem) return nullptr;
  xrMM_Block *b;
  if (c == xrMM_LARGE_CLASS) {
    b = reinterpret_cast<xrMM_Block *>(map(bytes));
  } else if (spare != nullptr) {
    b = spare;
    spare = spare->next;
  } else {
    b = reinterpret_cast<xrMM_Block *>(carve_block());
  }
  if (b == nullptr) return nullptr;
  memset(b, 0, sizeof *b);
  b->bytes = bytes;
  b->magic = xrMM_BLOCK_MAGIC;
  b->size_class = c;
  b->avail = xrMM_BLOCK_USABLE;
  b->frontier = bytes_of(b) + FIRST;
  KRT_busymem += bytes;
  return b;
}

// ---- Free runs of normal blocks: the counting tree says which sizes have
// runs; a list per size holds them, linked through their first data words.

KRT_ObjHeader *runs[KRT_DTREE_KEYS];  // one list per key of the counting tree
constexpr uint32_t INDEXED_MIN = SMALL_MAX + GRAIN;  // smaller runs can hold no normal object

inline KRT_ObjHeader *&run_next(KRT_ObjHeader *r) { return reinterpret_cast<KRT_ObjHeader **>(r + 1)[0]; }
inline KRT_ObjHeader *&run_prev(KRT_ObjHeader *r) { return reinterpret_cast<KRT_ObjHeader **>(r + 1)[1]; }

// ---- Collection ----

bool collecting = false;
int heap_locks = 0;

bool may_collect() {
  return xrMM_GCAUTO && xrMM_COLLECTOR != nullptr && !collecting && heap_locks == 0 &&
         KRT_GetCurrent() != nullptr;
}

// The collector scans the invoking coroutine's stack up to here; every
// callee-saved register that may hold a pointer is spilled into this frame
// first.
__attribute__((noinline)) void collect(uint8_t cause) {
  void *sp = krt::spill_registers();
  collecting = true;
  xrMM_GCInvoker = KRT_GetCurrent();
  xrMM_StackEnd4GC = sp;
  krt::xrMM::cause = cause;
  xrMM_COLLECTOR();
  krt::xrMM::cause = krt::xrMM::EXPLICIT;
  collecting = false;
  krt::keep_frame();
}

// ---- The three kinds of object ----

KRT_ObjHeader *alloc_small(uint32_t total) {
  xrMM_Block *sentinel = &xrMM_f_blocks[total / GRAIN];
  xrMM_Block *b = sentinel->next;
  if (b == sentinel) {
    b = new_block(uint8_t(total / GRAIN), xrMM_BLOCK_SIZE);
    if (b == nullptr) return nullptr;
    push_front(sentinel, b);
  }
  return krt::xrMM::take_slot(b, total);
}

KRT_ObjHeader *take_run(uint32_t key) {
  const int32_t k = xrDTree_find(key);
  if (k < 0) return nullptr;
  KRT_ObjHeader *r = runs[k];
  if (r == nullptr) return nullptr;  // the tree was emptied under the lists
  runs[k] = run_next(r);
  if (runs[k] != nullptr) run_prev(runs[k]) = nullptr;
  return r;
}

KRT_ObjHeader *alloc_normal(uint32_t total) {
  KRT_ObjHeader *run = krt::xrMM::alloc_run;
  xrMM_Block *b;
  if (run != nullptr && krt::xrHeader::size_of(run) >= total) {
    krt::xrMM::alloc_run = nullptr;
    b = xrMM_blockOf(run);
  } else if ((run = take_run(total / GRAIN)) != nullptr) {
    b = xrMM_blockOf(run);
  } else {
    b = new_block(0, xrMM_BLOCK_SIZE);
    if (b == nullptr) return nullptr;
    push_front(&xrMM_f_blocks[0], b);
    run = xrMM_getFirstBlockAdr(b);
    stamp_free_at(run, b, xrMM_BLOCK_USABLE);
  }
  return krt::xrMM::cut_from(run, b, total);
}

KRT_ObjHeader *alloc_large(uint32_t total) {
  const uint32_t bytes = (FIRST + total + PAGE - 1) & ~(PAGE - 1);
  xrMM_Block *b = new_block(xrMM_LARGE_CLASS, bytes);
  if (b == nullptr) return nullptr;
  b->avail = total;
  push_front(&xrMM_b_blocks[xrMM_LARGE_CLASS], b);
  KRT_ObjHeader *h = xrMM_getFirstBlockAdr(b);
  krt::xrHeader::stamp_large(h);
  return h;
}

KRT_ObjHeader *alloc_once(uint32_t total) {
  if (total <= SMALL_MAX) return alloc_small(total);
  if (total <= NORMAL_MAX) return alloc_normal(total);
  return alloc_large(total);
}

}  // namespace

extern "C" {

xrMM_Block *xrMM_blockOf(const KRT_ObjHeader *h) {
  return krt::xrHeader::block_of(h);
}

void xrMM_allocate(KRT_ObjHeader **header, uint32_t size, KRT_BOOLEAN typed) {
  *header = nullptr;
  if (size > LARGEST_OBJECT) return;
  const uint32_t total = krt::xrMM::total_of(size);
  // One collection at most for the budget; the object is then paid from the
  // renewed budget even when it takes all of it, so that the next
  // allocation collects: a collection per budget's worth of allocation,
  // however large the objects.
  if (total > xrMM_GCTHRESCNT && krt::xrMM::budget_renewed() && may_collect())
    collect(krt::xrMM::BUDGET);
  KRT_ObjHeader *h = alloc_once(total);
  if (h == nullptr && may_collect()) {
    collect(krt::xrMM::LIMIT);
    h = alloc_once(total);
  }
  if (h == nullptr && xrMM_FloatingHeaplimit) {
    // A floating limit only says when to collect. The collection did not
    // make room, so the heap grows by half, up to the system's limit, and
    // the next collection comes when that is used up.
    const uint64_t grown = uint64_t(KRT_busymem) * 3 / 2 + total + xrMM_BLOCK_SIZE;
    KRT_maxmem = uint32_t(grown < system_limit ? grown : system_limit);
    h = alloc_once(total);
  }
  if (h == nullptr) return;
  xrMM_GCTHRESCNT = xrMM_GCTHRESCNT > total ? xrMM_GCTHRESCNT - total : 0;
  h->td = nullptr;
  // Fresh large blocks come zeroed from the system; recycled space does not.
  if (typed && total <= NORMAL_MAX) memset(h + 1, 0, total - HEADER);
  KRT_usedmem += total;
  KRT_objects++;
  *header = h;
}

void xrMM_dealloc(KRT_ObjHeader *h) {
  xrMM_Block *b = xrMM_blockOf(h);
  const uint32_t size = krt::xrHeader::size_of(h);
  b->avail += size;
  if (b->size_class == 0) {
    stamp_free(h, size);
    xrMM_foManager_add(h);
    return;
  }
  h->td = reinterpret_cast<KRT_TD *>(b->free_list);
  stamp_free(h, size);
  b->free_list = h;
  if (b->in_b_list) xrMM_MakeFree(b);
}

uint32_t xrMM_getHpObjSize(const KRT_ObjHeader *h) { return krt::xrHeader::size_of(h); }

xrMM_Block *xrMM_getLargeObjBlock(const KRT_ObjHeader *h) {
  return reinterpret_cast<xrMM_Block *>(bytes_of(h) - FIRST);
}

void xrMM_free_block(xrMM_Block *b) {
  unlink(b);
  KRT_busymem -= b->bytes;
  b->magic = 0;
  if (b->size_class == xrMM_LARGE_CLASS) {
    unmap(b, b->bytes);
    return;
  }
  b->next = spare;
  spare = b;
}

KRT_ObjHeader *xrMM_getFirstBlockAdr(const xrMM_Block *b) {
  return reinterpret_cast<KRT_ObjHeader *>(bytes_of(b) + FIRST);
}

uint8_t *xrMM_getLastBlockAdr1(const xrMM_Block *b) {
  if (b->size_class == xrMM_LARGE_CLASS) return bytes_of(b) + FIRST + b->avail;
  return bytes_of(b) + xrMM_BLOCK_SIZE;
}

void xrMM_MakeBusy(xrMM_Block *b) {
  unlink(b);
  push_front(&xrMM_b_blocks[b->size_class], b);
  b->in_b_list = 1;
}

void xrMM_MakeFree(xrMM_Block *b) {
  unlink(b);
  push_front(&xrMM_f_blocks[b->size_class], b);
  b->in_b_list = 0;
}

// The collector sweeps, merges and moves free runs through the counting
// tree: the run kept aside for allocation goes back there first.
void xrMM_ReturnAllocRun(void) {
  if (krt::xrMM::alloc_run == nullptr) return;
  xrMM_foManager_add(krt::xrMM::alloc_run);
  krt::xrMM::alloc_run = nullptr;
}

void xrMM_foManager_add(KRT_ObjHeader *r) {
  const uint32_t size = krt::xrHeader::size_of(r);
  if (size < INDEXED_MIN) return;
  const uint32_t key = size / GRAIN;
  run_prev(r) = nullptr;
  run_next(r) = runs[key];
  if (runs[key] != nullptr) run_prev(runs[key]) = r;
  runs[key] = r;
  xrDTree_ins(key);
}

void xrMM_foManager_del(KRT_ObjHeader *r) {
  const uint32_t size = krt::xrHeader::size_of(r);
  if (size < INDEXED_MIN) return;
  const uint32_t key = size / GRAIN;
  if (run_prev(r) != nullptr) run_next(run_prev(r)) = run_next(r);
  else runs[key] = run_next(r);
  if (run_next(r) != nullptr) run_prev(run_next(r)) = run_prev(r);
  xrDTree_del(key);
}

// A new normal block for the defragmenter, which fills it from the start
// and registers what it leaves free. Until then its area is one free run.
// It goes to the front of its list, so a walk of the list already under way
// never meets it.
void xrMM_NewBlock(uint32_t size_class, xrMM_Block **block, uint32_t size) {
  (void)size_class;
  (void)size;
  xrMM_Block *b = new_block(0, xrMM_BLOCK_SIZE);
  *block = b;
  if (b == nullptr) return;
  push_front(&xrMM_f_blocks[0], b);
  KRT_ObjHeader *run = xrMM_getFirstBlockAdr(b);
  stamp_free_at(run, b, xrMM_BLOCK_USABLE);
}

void xrMM_setObjOfsLen(KRT_ObjHeader *h, uint32_t length, uint32_t distance) {
  krt::xrHeader::set_place(h, length, distance);
}

// Descriptors made here live as long as the program.
void xrMM_ini_type_desc(KRT_TD **td, const char *name, uint32_t name_length, uint32_t size,
                        const uint32_t *script) {
  uint32_t n = 0;
  while (n < name_length && name[n] != '\0') n++;
  KRT_TD *t = static_cast<KRT_TD *>(KRT_gmalloc(sizeof(KRT_TD) + n + 1));
  *td = t;
  if (t == nullptr) return;
  char *copy = reinterpret_cast<char *>(t + 1);
  memcpy(copy, name, n);
  copy[n] = '\0';
  memset(t, 0, sizeof *t);
  t->size = size;
  t->name = copy;
  t->base[0] = t;
  t->offsets = script;
  t->actual = t;
  t->magic = KRT_TD_MAGIC;
}

uint32_t xrMM_DynarrDescSize(uint32_t dims) { return 8 * dims; }

// The core is ready from the program's start (its lists are set up before
// main); the entry is there for the modules that import it.
void xrMM_BEGIN(void) {}

void xrMM_HeapLock(void) { heap_locks++; }
void xrMM_HeapUnlock(void) {
  if (heap_locks > 0) heap_locks--;
}

}  // extern "C"

krt::xrMM::Holdings krt::xrMM::holdings() {
  return {mapped, spare, uint32_t(chunk_end - chunk_next)};
}
