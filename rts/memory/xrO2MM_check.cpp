// What the checked mode asks of the heap (KRT_CHECK=1, xrChecked.h). In a
// collection: that every pointer marking meets is NIL or an object, and
// that no word of the program's writable data, nor of a live object without
// a descriptor, still points at an object the sweep is about to free. Out
// of one: that the address a finaliser, a type guard or a coroutine's
// workspace names is (or is not) in a heap object. Everything here runs only
// with the mode on, works in fixed buffers and allocates nothing.
#include <dlfcn.h>
#include <link.h>
#include <stddef.h>
#include <stdio.h>

#include <initializer_list>

#include "xrChecked.h"
#include "xrO2MM.h"
#include "xrScript.h"

namespace krt::xrO2MM {

namespace {

// The blocks in address order, for the collection under way: rebuilt at its
// start, dropped at its end. A heap of more blocks than this is looked up
// through the objects' own headers instead, as outside a collection.
constexpr uint32_t INDEX_SIZE = 1u << 15;
xrMM_Block *index[INDEX_SIZE];
uint32_t indexed = 0;  // blocks in the index
bool index_valid = false;  // the index is the heap's, for the collection under way
uintptr_t heap_lo = 0, heap_hi = 0;  // the indexed blocks lie between these

template <typename F> void each_block(F &&visit) {
  for (xrMM_Block *lists : {xrMM_f_blocks, xrMM_b_blocks})
    for (int c = 0; c < xrMM_CLASSES; c++)
      for (xrMM_Block *b = lists[c].next; b != &lists[c]; b = b->next) visit(b);
}

void build_index() {
  uint32_t n = 0;
  bool full = false;
  each_block([&](xrMM_Block *b) {
    if (n == INDEX_SIZE) full = true;
    else index[n++] = b;
  });
  indexed = n;
  index_valid = !full;
  heap_lo = heap_hi = 0;
  if (!index_valid || n == 0) return;
  // Shell sort: no recursion and nothing allocated.
  for (uint32_t gap = n / 2; gap > 0; gap /= 2)
    for (uint32_t i = gap; i < n; i++)
      for (uint32_t j = i; j >= gap && index[j - gap] > index[j]; j -= gap) {
        xrMM_Block *t = index[j];
        index[j] = index[j - gap];
        index[j - gap] = t;
      }
  heap_lo = reinterpret_cast<uintptr_t>(index[0]);
  heap_hi = reinterpret_cast<uintptr_t>(index[n - 1]) + index[n - 1]->bytes;
}

// The indexed block that holds address a, or null.
xrMM_Block *indexed_block(uintptr_t a) {
  if (indexed == 0 || a < heap_lo || a >= heap_hi) return nullptr;
  uint32_t low = 0, high = indexed;  // the block sought is below high
  while (high - low > 1) {
    const uint32_t mid = (low + high) / 2;
    if (reinterpret_cast<uintptr_t>(index[mid]) <= a) low = mid;
    else high = mid;
  }
  xrMM_Block *b = index[low];
  const uintptr_t start = reinterpret_cast<uintptr_t>(b);
  return a >= start && a < start + b->bytes ? b : nullptr;
}

// The word at a, which may lie in a red zone of the sanitizer's: read on
// purpose.
__attribute__((no_sanitize_address)) uint32_t word_at(uintptr_t a) { return *reinterpret_cast<const uint32_t *>(a); }

// The block a header at h names, asked of the system first: h may be any
// address.
xrMM_Block *block_named_by(const KRT_ObjHeader *h) {
  if (!checked::readable(h, sizeof *h)) return nullptr;
  const uint32_t info = word_at(reinterpret_cast<uintptr_t>(&h->info));
  const uintptr_t b = (info & OFFSET) == 0 ? reinterpret_cast<uintptr_t>(xrMM_getLargeObjBlock(h))
                                           : reinterpret_cast<uintptr_t>(h) - (info >> OFFSET_SHIFT) * GRAIN;
  const uintptr_t magic = b + offsetof(xrMM_Block, magic);
  if (b > reinterpret_cast<uintptr_t>(h) || !checked::readable(reinterpret_cast<void *>(b), sizeof(xrMM_Block)) ||
      word_at(magic) != xrMM_BLOCK_MAGIC)
    return nullptr;
  return reinterpret_cast<xrMM_Block *>(b);
}

// Every block of the heap, one at a time: for the rare questions outside a
// collection that start from an address inside an object.
xrMM_Block *listed_block(uintptr_t a) {
  xrMM_Block *found = nullptr;
  each_block([&](xrMM_Block *b) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(b);
    if (a >= start && a < start + b->bytes) found = b;
  });
  return found;
}

// The object of block b whose bytes, header included, hold address a; null
// when a lies in a free slot or run, or in no object.
KRT_ObjHeader *holding(const xrMM_Block *b, uintptr_t a) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(xrMM_getFirstBlockAdr(b));
  if (a < first) return nullptr;
  KRT_ObjHeader *h = nullptr;
  if (b->size_class == xrMM_LARGE_CLASS) {
    if (a < first + b->avail) h = xrMM_getFirstBlockAdr(b);
  } else if (b->size_class != 0) {
    const uintptr_t slot = GRAIN * b->size_class;
    if (a < reinterpret_cast<uintptr_t>(b->frontier))
      h = reinterpret_cast<KRT_ObjHeader *>(first + (a - first) / slot * slot);
  } else {
    for (uintptr_t p = first; p < first + xrMM_BLOCK_USABLE;) {
      const uint32_t size = size_of(reinterpret_cast<KRT_ObjHeader *>(p));
      if (size == 0) break;
      if (a < p + size) {
        h = reinterpret_cast<KRT_ObjHeader *>(p);
        break;
      }
      p += size;
    }
  }
  return h != nullptr && !is_free(h) ? h : nullptr;
}

// The header of the object whose data starts at p, or null. A collection
// looks the block up in its index, when it has one; the questions asked
// outside one (an index left by a collection that a raise ended is stale)
// start from the header.
KRT_ObjHeader *object_at(const void *p, bool collecting) {
  const uintptr_t h = reinterpret_cast<uintptr_t>(p) - sizeof(KRT_ObjHeader);
  if (p == nullptr || h % GRAIN != 0) return nullptr;
  const xrMM_Block *b = collecting && index_valid ? indexed_block(h)
                                                   : block_named_by(reinterpret_cast<const KRT_ObjHeader *>(h));
  if (b == nullptr) return nullptr;
  KRT_ObjHeader *found = holding(b, h);
  return reinterpret_cast<uintptr_t>(found) == h ? found : nullptr;
}

// How a message names an object's type: objects without a descriptor are
// untyped, as the descriptor's empty name would not say.
const char *type_of(const KRT_TD *td, char *out) {
  return td == krt_td_null ? "untyped" : checked::type_name(td, out);
}

// " (name)" or " (name+offset)" when the dynamic symbols name what lies at
// a, else nothing.
const char *symbol_of(const void *a, char *out) {
  Dl_info info;
  ElfW(Sym) *sym = nullptr;
  out[0] = '\0';
  if (dladdr1(a, &info, reinterpret_cast<void **>(&sym), RTLD_DL_SYMENT) == 0 || info.dli_sname == nullptr ||
      sym == nullptr)
    return out;
  const uintptr_t start = reinterpret_cast<uintptr_t>(info.dli_saddr);
  const uintptr_t offset = reinterpret_cast<uintptr_t>(a) - start;
  if (offset == 0) snprintf(out, 96, " (%.64s)", info.dli_sname);
  else if (offset < sym->st_size) snprintf(out, 96, " (%.64s+%u)", info.dli_sname, unsigned(offset));
  return out;
}

// ---- The module roots ----

void check_root(void **slot, const KRT_ModuleDesc *m) {
  void *p = *slot;
  if (p == nullptr || object_at(p, true) != nullptr) return;
  char symbol[96];
  checked::fail("collection: module %s's global at %p%s holds %p, which is neither NIL nor an object", m->name,
                static_cast<void *>(slot), symbol_of(slot, symbol), p);
}

void check_root_record(uint8_t *base, const uint32_t *script, const KRT_ModuleDesc *m) {
  xrScript::each_place(
      reinterpret_cast<uint32_t>(base) - 4, script, krt::Assertion::KRT_ASSERT_SCRIPT_RECORD,
      krt::Assertion::KRT_ASSERT_SCRIPT_ARRAY, [m](void **slot) { check_root(slot, m); },
      [m](KRT_TD *td, uint8_t *r) { check_root_record(r, td->offsets, m); }, [](const xrScript::Item &) {});
}

// ---- What the sweep is about to free ----

// An object the sweep frees: neither reached nor kept.
bool dying(const KRT_ObjHeader *h) { return (h->info & LIVE) == 0; }

// The object that the word at a points at if the sweep is about to free it.
KRT_ObjHeader *dying_target(uintptr_t a) {
  const uintptr_t w = word_at(a);
  void *p = reinterpret_cast<void *>(w);
  if (index_valid && (w < heap_lo || w >= heap_hi)) return nullptr;
  KRT_ObjHeader *h = object_at(p, true);
  return h != nullptr && dying(h) ? h : nullptr;
}

// `place` says where the word lies: a global or a word of an object.
[[noreturn]] void report_dying(const char *place, KRT_ObjHeader *h) {
  char name[96];
  checked::fail("collection: %s points at the %s object at %p, which no root reaches: the sweep would free it", place,
                type_of(h->td, name), static_cast<void *>(h + 1));
}

// The first word of the writable segments of the loaded objects that
// points at an object about to be freed, coroutine workspaces (stacks,
// whose old frames may hold anything) left out. The walk stops there; the
// report waits until the loader's lock is given back.
struct Hit {
  uintptr_t at;
  KRT_ObjHeader *target;
};

// The first word from start (aligned) up to end that points at an object
// about to be freed, coroutine workspaces passed over; 0 when there is none.
uintptr_t first_dying_word(uintptr_t start, uintptr_t end, KRT_ObjHeader **target) {
  for (uintptr_t a = start; a + 4 <= end; a += 4) {
    if (const uintptr_t past = checked::workspace_end(reinterpret_cast<void *>(a))) {
      a = ((past + 3) & ~uintptr_t(3)) - 4;
      continue;
    }
    if ((*target = dying_target(a)) != nullptr) return a;
  }
  return 0;
}

int scan_segments(dl_phdr_info *info, size_t, void *found) {
  Hit &hit = *static_cast<Hit *>(found);
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) == 0) continue;
    const uintptr_t start = (info->dlpi_addr + ph.p_vaddr + 3) & ~uintptr_t(3);
    const uintptr_t end = info->dlpi_addr + ph.p_vaddr + ph.p_memsz;
    KRT_ObjHeader *target;
    if (const uintptr_t at = first_dying_word(start, end, &target)) {
      hit = {at, target};
      return 1;
    }
  }
  return 0;
}

void scan_data() {
  Hit hit{0, nullptr};
  dl_iterate_phdr(scan_segments, &hit);
  if (hit.target == nullptr) return;
  char symbol[96], place[160];
  snprintf(place, sizeof place, "the global at %p%s", reinterpret_cast<void *>(hit.at),
           symbol_of(reinterpret_cast<void *>(hit.at), symbol));
  report_dying(place, hit.target);
}

// Every word of the live objects without a descriptor, whose words marking
// never reads: an array of pointers allocated as one is the usual mistake.
void scan_untyped(KRT_ObjHeader *h) {
  if (h->td != krt_td_null || dying(h)) return;
  const uintptr_t data = reinterpret_cast<uintptr_t>(h + 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(h) + object_size(h);
  KRT_ObjHeader *target;
  const uintptr_t at = first_dying_word(data, end, &target);
  if (at == 0) return;
  char place[96];
  snprintf(place, sizeof place, "word %u of the untyped object at %p", unsigned((at - data) / 4),
           reinterpret_cast<void *>(data));
  report_dying(place, target);
}

void scan_heap_untyped() {
  each_block([](xrMM_Block *b) {
    uint8_t *p = reinterpret_cast<uint8_t *>(xrMM_getFirstBlockAdr(b));
    if (b->size_class == xrMM_LARGE_CLASS) {
      scan_untyped(reinterpret_cast<KRT_ObjHeader *>(p));
    } else if (b->size_class != 0) {
      for (; p < b->frontier; p += GRAIN * b->size_class)
        if (!is_free(reinterpret_cast<KRT_ObjHeader *>(p))) scan_untyped(reinterpret_cast<KRT_ObjHeader *>(p));
    } else {
      for (uint8_t *end = p + xrMM_BLOCK_USABLE; p < end;) {
        KRT_ObjHeader *h = reinterpret_cast<KRT_ObjHeader *>(p);
        if (size_of(h) == 0) break;
        if (!is_free(h)) scan_untyped(h);
        p += size_of(h);
      }
    }
  });
}

}  // namespace

void check_roots() {
  build_index();
  for (KRT_ModuleDesc *m = KRT_MODULES; m != nullptr; m = m->next) {
    if (m->offs == nullptr) continue;
    xrScript::each_place(
        0, m->offs, krt::Assertion::KRT_ASSERT_GLOBALS_RECORD, krt::Assertion::KRT_ASSERT_GLOBALS_ARRAY,
        [m](void **slot) { check_root(slot, m); },
        [m](KRT_TD *td, uint8_t *r) { check_root_record(r, td->offsets, m); }, [](const xrScript::Item &) {});
  }
}

void check_marked(void *const *slot, const KRT_ObjHeader *owner, const KRT_TD *td) {
  void *p = *slot;
  if (p == nullptr || object_at(p, true) != nullptr) return;
  const int32_t offset = int32_t(reinterpret_cast<uintptr_t>(slot) - reinterpret_cast<uintptr_t>(owner + 1));
  const int32_t in_record = offset >= 0 && td->size != 0 ? offset % int32_t(td->size) : offset;
  char name[96];
  checked::fail("collection: the %s object at %p holds %p at offset %d (script position %d), which is neither NIL "
                "nor an object",
                checked::type_name(td, name), static_cast<const void *>(owner + 1), p, int(offset),
                int(in_record + 4));
}

void check_before_sweep() {
  scan_data();
  scan_heap_untyped();
  index_valid = false;
}

void check_finaliser(void *obj, void (*proc)(void *)) {
  KRT_ObjHeader *h = object_at(obj, false);
  if (h == nullptr) checked::fail("finaliser registered for %p, which is not a heap object", obj);
  for (FinalNode *node = destruct; node != nullptr; node = node->next) {
    if (node->obj != obj || node->proc != proc) continue;
    char name[96], symbol[96];
    checked::fail("finaliser %p%s registered twice for the %s object at %p", reinterpret_cast<void *>(proc),
                  symbol_of(reinterpret_cast<void *>(proc), symbol), type_of(h->td, name), obj);
  }
}

void check_guarded(void *p, const KRT_TD *T) {
  if (object_at(p, false) != nullptr) return;
  char name[96];
  checked::fail("type guard for %s on %p, which is not a heap object", checked::type_name(T, name), p);
}

}  // namespace krt::xrO2MM

// A workspace that lies in a collected object (neither Modula-2 storage nor
// kept) goes when the object does, or moves with it.
void krt::checked::check_workspace(const void *workspace, uint32_t size) {
  using namespace krt::xrO2MM;
  if (!xrMM_O2MM_init || size == 0) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(workspace);
  for (uintptr_t a : {start, start + size - 1}) {
    const xrMM_Block *b = listed_block(a);
    KRT_ObjHeader *h = b != nullptr ? holding(b, a) : nullptr;
    if (h == nullptr || (h->info & (KRT_OBJ_STORAGE | KRT_OBJ_KEEP)) != 0) continue;
    char name[96];
    fail("coroutine workspace at %p (%u bytes) lies in the %s object at %p, which the collector may free or move",
         workspace, unsigned(size), type_of(h->td, name), static_cast<void *>(h + 1));
  }
}
