// Defragmentation between the two collections of a cycle: objects move out
// of sparsely used small blocks into the fullest blocks of their class, and
// out of normal blocks less than half used into fresh blocks. A moved object
// leaves the address of its copy behind; the second collection redirects
// every reference that marking passes and reclaims the old copies.
#include "xrMMInline.h"
#include "xrO2MM.h"

namespace krt::xrO2MM {

namespace {

// a before b: b can move and a is at least as full.
inline bool lss(const xrMM_Block *a, const xrMM_Block *b) { return !b->unmovable && a->avail <= b->avail; }

inline uint8_t *bytes(void *p) { return static_cast<uint8_t *>(p); }

void move_to(KRT_ObjHeader *old, void *target) {
  old->info = (old->info | KRT_OBJ_MOVED) & ~KRT_OBJ_MARK;
  old->td = static_cast<KRT_TD *>(target);
}

}  // namespace

// Unmovable blocks first (the last met first), then the movable ones by
// ascending `avail`, fullest first.
void DefragSort(xrMM_Block *head) {
  xrMM_Block *first = nullptr;
  while (head->next != head) {
    xrMM_Block *r = head->next;
    r->prev->next = r->next;
    r->next->prev = r->prev;
    if (r->unmovable || first == nullptr || lss(r, first)) {
      r->next = first;
      first = r;
      continue;
    }
    xrMM_Block *at = first;
    while (at->next != nullptr && !lss(r, at->next)) at = at->next;
    r->next = at->next;
    at->next = r;
  }
  xrMM_Block *prev = head;
  for (xrMM_Block *b = first; b != nullptr;) {
    xrMM_Block *next = b->next;
    b->prev = prev;
    prev->next = b;
    prev = b;
    b = next;
  }
  prev->next = head;
  head->prev = prev;
}

void Defragment(xrMM_Block *head) {
  const uint32_t slot = GRAIN * head->size_class;
  xrMM_Block *dest = head->next, *src = head->prev;
  if (dest == head || dest == src || src->unmovable) return;
  for (;;) {
    for (uint8_t *p = bytes(xrMM_getFirstBlockAdr(src)); p < src->frontier; p += slot) {
      KRT_ObjHeader *s = reinterpret_cast<KRT_ObjHeader *>(p);
      if (s->info & KRT_OBJ_FREE) continue;
      if (xrMMInline::is_full(dest, slot)) {
        // A full block has no place in the f list; never write past it.
        xrMM_MakeBusy(dest);
        dest = head->next;
        if (src == dest) return;
        p -= slot;
        continue;
      }
      // Taken as an allocation would: a block left full moves to the b list.
      KRT_ObjHeader *target = xrMMInline::take_slot(dest, slot);
      KRT_usedmem += size_of(s);
      KRT_objects += 1;
      memcpy(target, s, slot);
      // The copy's offset names its own place, not the old slot's.
      xrMM_setObjOfsLen(target, slot, uint32_t(bytes(target) - bytes(dest)));
      move_to(s, target);
      src->avail += slot;
      if (dest->in_b_list) dest = head->next;
      if (src == dest) return;
    }
    src = src->prev;
    if (src == dest || src == head || src->unmovable) return;
  }
}

namespace {

struct Target {
  xrMM_Block *block;
  uint8_t *cursor;
  uint32_t room;
};

void obtainNewBlock(Target &t) {
  xrMM_NewBlock(0, &t.block, xrMM_BLOCK_USABLE);
  if (t.block == nullptr) return;
  t.cursor = bytes(xrMM_getFirstBlockAdr(t.block));
  t.room = xrMM_BLOCK_USABLE;
}

void completeNewBlock(Target &t) {
  if (t.block == nullptr || t.room == 0) return;
  KRT_ObjHeader *rest = reinterpret_cast<KRT_ObjHeader *>(t.cursor);
  xrMM_setObjOfsLen(rest, t.room, uint32_t(t.cursor - bytes(t.block)));
  stamp_free(rest, t.room);
  xrMM_foManager_add(rest);
}

void MoveObject(KRT_ObjHeader *old, uint8_t *to, xrMM_Block *source, xrMM_Block *target,
                uint32_t size) {
  memcpy(to, old, size);
  KRT_ObjHeader *copy = reinterpret_cast<KRT_ObjHeader *>(to);
  xrMM_setObjOfsLen(copy, size, uint32_t(to - bytes(target)));
  move_to(old, copy);
  source->avail += size;
  target->avail -= size;
  KRT_usedmem += size;
  KRT_objects += 1;
}

}  // namespace

void DefragmentNormalBlocks(xrMM_Block *head) {
  const uint32_t saved_limit = KRT_maxmem;
  KRT_maxmem = 0xFFFFFFFF;
  Target t{};
  obtainNewBlock(t);
  // New blocks go to the front of the list: this walk never meets them.
  for (xrMM_Block *b = head->next; b != head && t.block != nullptr; b = b->next) {
    const uint32_t used = xrMM_BLOCK_USABLE - b->avail;
    if (used == 0 || b->unmovable || used * 100 / xrMM_BLOCK_USABLE >= 50) continue;
    uint8_t *p = bytes(xrMM_getFirstBlockAdr(b));
    uint8_t *const end = p + xrMM_BLOCK_USABLE;
    while (p < end) {
      KRT_ObjHeader *h = reinterpret_cast<KRT_ObjHeader *>(p);
      const uint32_t size = size_of(h);
      XRO2MM_INVARIANT(size != 0);
      if (size == 0) break;
      if (!(h->info & KRT_OBJ_FREE)) {
        if (size > t.room) {
          completeNewBlock(t);
          obtainNewBlock(t);
          if (t.block == nullptr) break;
        }
        MoveObject(h, t.cursor, b, t.block, size);
        t.cursor += size;
        t.room -= size;
      }
      p += size;
    }
  }
  completeNewBlock(t);
  KRT_maxmem = saved_limit;
}

namespace {
void AdjustRef(void **slot) {
  void *p = *slot;
  if (p == nullptr) return;
  KRT_ObjHeader *h = header_of(p);
  if (h->info & KRT_OBJ_MOVED) *slot = reinterpret_cast<KRT_ObjHeader *>(h->td) + 1;
}
}  // namespace

// The finaliser nodes may have moved, and marking does not pass through
// their links.
void AdjustRTStructures() {
  AdjustRef(reinterpret_cast<void **>(&destruct));
  for (FinalNode *node = destruct; node != nullptr; node = node->next) {
    AdjustRef(reinterpret_cast<void **>(&node->next));
    AdjustRef(&node->obj);
  }
}

}  // namespace krt::xrO2MM
