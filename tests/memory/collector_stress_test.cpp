// A program-like mutator against a shadow model of its heap: records of
// several types with embedded records and arrays of records, open arrays
// (normal and large), objects held only on another coroutine's stack, kept
// objects, storage blocks and finalisers, changed by a million pointer
// operations with collections, some defragmenting, at random points. After
// every cycle the heap must hold exactly what the model says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "krt_iso.h"
#include "krt_rts.h"
#include "type_desc.h"

namespace {

// ---- The program's types, as the compiler would lay them out ----
struct Node {
  int32_t id, salt;
  void *left, *right;
};
struct Inner {
  int32_t tag;
  void *p;
};
struct Outer {
  int32_t id, salt;
  Inner in;
  Inner arr[3];
};
constexpr int WIDE_SLOTS = 40;
struct Wide {
  int32_t id, salt;
  void *slots[WIDE_SLOTS];
};

KRT_TD Node_td, Inner_td, Outer_td, Wide_td, Ptr_td;
const uint32_t Node_offs[] = {8 + 4, 12 + 4, 1};
const uint32_t Inner_offs[] = {4 + 4, 1};
uint32_t Outer_offs[] = {3, 0, 8 + 4, 2, 32 + 4, 3, 0, 16 + 4, 1};
const uint32_t Wide_offs[] = {2, 8 + 4 * (WIDE_SLOTS - 1) + 4, 8 + 4, 1};
const uint32_t Ptr_offs[] = {0 + 4, 1};

constexpr int ROOTS = 48;
void *roots[ROOTS];
// Every object the program may still use between two checks is also held
// here, so that the automatic collections in between reclaim nothing of it.
constexpr int CANDS = 65536;
void *cands[CANDS];
int cand_count = 0;
uint32_t Stress_offs[] = {2, 0, 0, 2, 0, 0, 1};
KRT_ModuleDesc Stress_desc = {nullptr, nullptr, "Stress", Stress_offs, nullptr, nullptr, &Node_td};

void make_td(KRT_TD &t, const char *name, uint32_t size, const uint32_t *offs) {
  make_type_desc(t, name, size, offs);
}

void register_types() {
  static bool done = false;
  if (done) return;
  done = true;
  make_td(Node_td, "Node", sizeof(Node), Node_offs);
  make_td(Inner_td, "Inner", sizeof(Inner), Inner_offs);
  make_td(Outer_td, "Outer", sizeof(Outer), Outer_offs);
  make_td(Wide_td, "Wide", sizeof(Wide), Wide_offs);
  make_td(Ptr_td, "Ptr", 4, Ptr_offs);
  Node_td.next = &Outer_td;
  Outer_td.next = &Wide_td;
  Outer_offs[1] = Outer_offs[6] = reinterpret_cast<uint32_t>(&Inner_td);
  Stress_offs[1] = reinterpret_cast<uint32_t>(&roots[ROOTS - 1]);
  Stress_offs[2] = reinterpret_cast<uint32_t>(&roots[0]);
  Stress_offs[4] = reinterpret_cast<uint32_t>(&cands[CANDS - 1]);
  Stress_offs[5] = reinterpret_cast<uint32_t>(&cands[0]);
  KRT_MODULE(&Stress_desc);
}

// ---- Objects held only on another coroutine's stack ----
constexpr int HELD = 8;
COROUTINES_COROUTINE holder, mutator;
alignas(16) uint8_t holder_space[65536];
void *volatile handed;  // what the holder takes next, and where
volatile int hand_slot;
void *volatile *held_view;  // the holder's array, for the checks

void holder_body() {
  void *volatile held[HELD] = {};
  held_view = held;
  for (;;) {
    if (hand_slot >= 0) held[hand_slot] = handed;
    handed = nullptr;
    COROUTINES_TRANSFER(&holder, mutator);
  }
}

void hold(int slot, void *p) {
  handed = p;
  hand_slot = slot;
  COROUTINES_TRANSFER(&mutator, holder);
  hand_slot = -1;
}

// ---- Finalisers ----
std::vector<int32_t> finalised;
void finaliser(void *obj) { finalised.push_back(*static_cast<int32_t *>(obj)); }

// ---- The model ----
enum Kind { NODE, OUTER, WIDE, ARRAY_NORMAL, ARRAY_LARGE, KINDS };

struct Obj {
  Kind kind;
  int32_t salt;
  std::vector<int32_t> slots;  // ids the pointer slots hold, 0 for NIL
  bool keep = false;
  bool fin = false;            // a finaliser is pending
  void *addr = nullptr;        // where the program last saw it
};

uint32_t array_len(Kind k) { return k == ARRAY_NORMAL ? 600 : 4200; }
uint32_t slot_count(Kind k) {
  switch (k) {
    case NODE: return 2;
    case OUTER: return 4;
    case WIDE: return WIDE_SLOTS;
    default: return array_len(k);
  }
}
uint32_t total(uint32_t data) { return (data + 8 + 7) & ~7u; }
uint32_t bytes_of(Kind k) {
  switch (k) {
    case NODE: return total(sizeof(Node));
    case OUTER: return total(sizeof(Outer));
    case WIDE: return total(sizeof(Wide));
    default: return total(8) + total(4 * array_len(k));  // descriptor and data
  }
}
uint32_t objects_of(Kind k) { return k >= ARRAY_NORMAL ? 2 : 1; }

void **slot_addr(Kind k, void *p, uint32_t i) {
  switch (k) {
    case NODE: return i == 0 ? &static_cast<Node *>(p)->left : &static_cast<Node *>(p)->right;
    case OUTER: return i == 0 ? &static_cast<Outer *>(p)->in.p : &static_cast<Outer *>(p)->arr[i - 1].p;
    case WIDE: return &static_cast<Wide *>(p)->slots[i];
    default: return &static_cast<void ***>(p)[0][i];
  }
}

KRT_ObjHeader *header(void *p) { return static_cast<KRT_ObjHeader *>(p) - 1; }

// A set of object ids: membership by index, members in insertion order.
class IdSet {
 public:
  bool insert(int32_t id) {
    if (size_t(id) >= in_.size()) in_.resize(size_t(id) + 1024);
    if (in_[size_t(id)]) return false;
    in_[size_t(id)] = 1;
    list_.push_back(id);
    return true;
  }
  size_t count(int32_t id) const { return size_t(id) < in_.size() && in_[size_t(id)]; }
  std::vector<int32_t>::const_iterator begin() const { return list_.begin(); }
  std::vector<int32_t>::const_iterator end() const { return list_.end(); }
  size_t size() const { return list_.size(); }

 private:
  std::vector<uint8_t> in_;
  std::vector<int32_t> list_;
};

// The model's objects by id.
class ObjTable {
 public:
  Obj &at(int32_t id) { return v_.at(size_t(id)); }
  void put(int32_t id, const Obj &o) {
    if (size_t(id) >= v_.size()) {
      v_.resize(size_t(id) + 1024);
      here_.resize(size_t(id) + 1024);
    }
    v_[size_t(id)] = o;
    if (!here_[size_t(id)]) n_++;
    here_[size_t(id)] = 1;
  }
  void erase(int32_t id) {
    if (!here_[size_t(id)]) return;
    here_[size_t(id)] = 0;
    n_--;
    std::vector<int32_t>().swap(v_[size_t(id)].slots);
  }
  size_t size() const { return n_; }
  template <typename F>
  void each(F f) {
    for (size_t id = 0; id < v_.size(); id++)
      if (here_[id]) f(int32_t(id), v_[id]);
  }

 private:
  std::vector<Obj> v_;
  std::vector<uint8_t> here_;
  size_t n_ = 0;
};

class Stress {
 public:
  explicit Stress(uint32_t seed) : rng_(seed) {}

  ObjTable objs;  // every object that may still be on the heap
  std::vector<int32_t> usable;   // what the program may use: live at the last check, or new
  IdSet ever_finalised;
  int32_t root_ids[ROOTS] = {};
  int32_t held_ids[HELD] = {};
  std::vector<int32_t> fin_order;  // pending finalisers, oldest registration first
  std::vector<void *> storage;
  int32_t next_id = 1;
  std::mt19937 rng_;
  uint32_t baseline_objects = 0, baseline_used = 0;

  uint32_t rnd(uint32_t n) { return rng_() % n; }

  int32_t id_of(Kind k, void *p) {
    if (k >= ARRAY_NORMAL) return static_cast<int32_t *>(p)[1] == int32_t(array_len(k)) ? -1 : -2;
    return *static_cast<int32_t *>(p);
  }

  // A candidate the program may use: live at the last collection or new.
  int32_t any_object() {
    if (usable.empty()) return 0;
    return usable[rnd(uint32_t(usable.size()))];
  }

  int32_t allocate() {
    const Kind k = Kind(rnd(100) < 50 ? NODE : rnd(100) < 50 ? OUTER : rnd(100) < 85 ? WIDE
                                                     : rnd(100) < 70 ? ARRAY_NORMAL : ARRAY_LARGE);
    const int32_t id = next_id++;
    Obj o;
    o.kind = k;
    o.salt = int32_t(rng_());
    o.slots.assign(slot_count(k), 0);
    o.keep = k < ARRAY_NORMAL && rnd(100) < 2;
    void *p = nullptr;
    switch (k) {
      case NODE: KRT_NEW(&Node_td, &p, sizeof(Node), o.keep); break;
      case OUTER: KRT_NEW(&Outer_td, &p, sizeof(Outer), o.keep); break;
      case WIDE: KRT_NEW(&Wide_td, &p, sizeof(Wide), o.keep); break;
      default: {
        const uint32_t len = array_len(k);
        KRT_NEW_OPEN(&Ptr_td, &p, 4, &len, 1, 0);
      }
    }
    if (k < ARRAY_NORMAL) {
      static_cast<int32_t *>(p)[0] = id;
      static_cast<int32_t *>(p)[1] = o.salt;
      if (k == OUTER) static_cast<Outer *>(p)->arr[2].tag = o.salt;
    }
    o.addr = p;
    cands[cand_count++] = p;
    if (k < ARRAY_NORMAL && !o.keep && rnd(100) < 5) {
      KRT_DESTRUCTOR(p, finaliser);
      o.fin = true;
      fin_order.push_back(id);
    }
    objs.put(id, o);
    usable.push_back(id);
    return id;
  }

  void store(void **slot, int32_t &model_slot, int32_t id) {
    *slot = id == 0 ? nullptr : objs.at(id).addr;
    model_slot = id;
  }

  // One pointer operation of the program.
  void step() {
    const uint32_t r = rnd(100);
    if (r < 30 && cand_count < CANDS) {  // a new object into a root or a field
      const int32_t id = allocate();
      if (rnd(100) < 40 || objs.size() < 2) {
        const int i = int(rnd(ROOTS));
        store(&roots[i], root_ids[i], id);
      } else {
        link(any_object(), id);
      }
    } else if (r < 75) {  // a field gets another object or NIL
      const int32_t from = any_object(), to = rnd(100) < 20 ? 0 : any_object();
      if (from != 0 && to != 0 && objs.at(to).kind >= ARRAY_NORMAL && objs.at(from).kind >= ARRAY_NORMAL) return;
      link(from, to);
    } else if (r < 88) {  // a root changes
      const int i = int(rnd(ROOTS));
      store(&roots[i], root_ids[i], rnd(100) < 30 ? 0 : any_object());
    } else if (r < 91) {  // the other coroutine takes or drops an object
      const int slot = int(rnd(HELD));
      const int32_t id = rnd(100) < 30 ? 0 : any_object();
      if (id != 0 && objs.at(id).kind >= ARRAY_NORMAL) return;
      hold(slot, id == 0 ? nullptr : objs.at(id).addr);
      held_ids[slot] = id;
    } else if (r < 92) {  // a storage block, never reclaimed, never scanned
      void *s;
      KRT_ALLOCATE(&s, 16 + rnd(400));
      const int32_t id = any_object();
      *static_cast<void **>(s) = id == 0 ? nullptr : objs.at(id).addr;
      storage.push_back(s);
    } else if (r < 93 && !storage.empty()) {
      KRT_DEALLOCATE(&storage.back());
      storage.pop_back();
    } else if (r < 94) {  // a kept object is given up
      const int32_t id = any_object();
      if (id != 0 && objs.at(id).keep) {
        void *p = objs.at(id).addr;
        KRT_DISPOSE(&p);
        objs.at(id).keep = false;
      }
    }
  }

  // Kept objects are not traced: the program stores no pointers in them,
  // or they would dangle once what they point to is reclaimed.
  void link(int32_t from, int32_t to) {
    if (from == 0 || objs.at(from).keep) return;
    Obj &o = objs.at(from);
    const uint32_t i = rnd(uint32_t(o.slots.size()));
    store(slot_addr(o.kind, o.addr, i), o.slots[i], to);
  }

  // Everything the model reaches from the given ids.
  void reach(IdSet &seen, std::vector<int32_t> todo) {
    while (!todo.empty()) {
      const int32_t id = todo.back();
      todo.pop_back();
      if (id == 0 || !seen.insert(id)) continue;
      for (int32_t s : objs.at(id).slots) todo.push_back(s);
    }
  }

  // Checks an object found at p against the model and records its address.
  void check_object(int32_t id, void *p, IdSet &checked, int32_t parent = 0) {
    const Obj &o = objs.at(id);
    if (getenv("STRESS_PRECHECK") && (header(p)->info & KRT_OBJ_FREE))
      fprintf(stderr, "object %d (kind %d) reached from %d (kind %d)\n", id, o.kind, parent,
              parent ? objs.at(parent).kind : -1);
    ASSERT_FALSE(header(p)->info & (KRT_OBJ_MOVED | KRT_OBJ_FREE | KRT_OBJ_MARK))
        << id << " kind " << o.kind << " info " << std::hex << header(p)->info;
    if (o.kind < ARRAY_NORMAL) {
      ASSERT_EQ(static_cast<int32_t *>(p)[0], id);
      ASSERT_EQ(static_cast<int32_t *>(p)[1], o.salt) << "contents of " << id;
      if (o.kind == OUTER) {
        ASSERT_EQ(static_cast<Outer *>(p)->arr[2].tag, o.salt);
      }
    } else {
      ASSERT_EQ(static_cast<uint32_t *>(p)[1], array_len(o.kind));
    }
    objs.at(id).addr = p;
    if (!checked.insert(id)) return;
    for (uint32_t i = 0; i < o.slots.size(); i++) {
      void *target = *slot_addr(o.kind, p, i);
      if (o.slots[i] == 0) {
        ASSERT_EQ(target, nullptr);
      } else {
        ASSERT_NE(target, nullptr);
        check_object(o.slots[i], target, checked, id);
        if (HasFatalFailure()) return;
      }
    }
  }
  static bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }

  // The block lists are well formed: circular, doubly linked, every block
  // valid and of its list's class, none in two lists.
  static void check_lists() {
    std::set<xrMM_Block *> seen;
    for (xrMM_Block *lists : {xrMM_f_blocks, xrMM_b_blocks}) {
      for (int c = 0; c < xrMM_CLASSES; c++) {
        xrMM_Block *head = &lists[c];
        for (xrMM_Block *b = head->next; b != head; b = b->next) {
          ASSERT_NE(b, nullptr);
          ASSERT_EQ(b->next->prev, b);
          ASSERT_EQ(b->magic, xrMM_BLOCK_MAGIC);
          ASSERT_EQ(b->size_class, c);
          ASSERT_TRUE(seen.insert(b).second) << "a block in two lists";
        }
      }
    }
  }

  // A collection cycle, and the heap checked against the model.
  void collect(bool with_defrag, bool gcauto) {
    std::vector<int32_t> root_list(std::begin(root_ids), std::end(root_ids));
    std::vector<void *> held_before(HELD);
    if (gcauto) {
      for (int i = 0; i < HELD; i++) {
        root_list.push_back(held_ids[i]);
        held_before[i] = held_view[i];
      }
    } else {
      for (int i = 0; i < HELD; i++) {
        hold(i, nullptr);
        held_ids[i] = 0;
      }
    }
    objs.each([&](int32_t id, Obj &o) {
      if (o.keep) root_list.push_back(id);
    });
    IdSet live;
    reach(live, root_list);
    // Pending finalisers whose objects are unreachable run now, oldest first.
    std::vector<int32_t> due;
    for (int32_t id : fin_order) {
      if (!live.count(id)) due.push_back(id);
    }
    IdSet resurrected;
    reach(resurrected, due);

    if (getenv("STRESS_PRECHECK")) {
      IdSet pre;
      for (int i = 0; i < ROOTS; i++)
        if (root_ids[i]) check_object(root_ids[i], roots[i], pre);
      if (HasFatalFailure()) return;
      fprintf(stderr, "precheck ok: %zu objects\n", pre.size());
    }
    check_lists();
    if (HasFatalFailure()) return;
    for (int i = 0; i < cand_count; i++) cands[i] = nullptr;
    cand_count = 0;
    xrMM_GCAUTO = gcauto;
    xrMM_DoDefrag = with_defrag;
    finalised.clear();
    KRT_COLLECTOR_PROC();
    xrMM_GCAUTO = 1;
    ASSERT_FALSE(xrMM_DoDefrag);
    check_lists();
    if (HasFatalFailure()) return;

    // Finalisers: the due ones (a conservative scan may keep some alive a
    // while longer), each once, oldest registration first.
    std::vector<int32_t> expected_order;
    for (int32_t id : due) {
      if (std::find(finalised.begin(), finalised.end(), id) != finalised.end()) expected_order.push_back(id);
    }
    ASSERT_EQ(finalised, expected_order);
    if (!gcauto) {
      ASSERT_EQ(finalised, due);
    }
    for (int32_t id : finalised) {
      ASSERT_TRUE(ever_finalised.insert(id)) << "finalised twice: " << id;
      objs.at(id).fin = false;
      fin_order.erase(std::find(fin_order.begin(), fin_order.end(), id));
    }

    // Everything reachable is there, intact, at its current copy.
    IdSet checked;
    for (int i = 0; i < ROOTS; i++) {
      if (root_ids[i] == 0) {
        ASSERT_EQ(roots[i], nullptr);
        continue;
      }
      check_object(root_ids[i], roots[i], checked);
      if (HasFatalFailure()) return;
    }
    std::vector<int32_t> kept;
    objs.each([&](int32_t id, Obj &o) {
      if (o.keep) kept.push_back(id);
    });
    for (int32_t id : kept) {
      check_object(id, objs.at(id).addr, checked);
      if (HasFatalFailure()) return;
    }
    if (gcauto) {
      for (int i = 0; i < HELD; i++) {
        ASSERT_EQ(held_view[i], held_before[i]) << "an object held on a stack moved";
        if (held_ids[i] != 0) check_object(held_ids[i], held_view[i], checked);
        if (HasFatalFailure()) return;
      }
    }

    // The counters follow the live set exactly when no stack is scanned.
    uint64_t bytes = 0, count = 0;
    // What a finaliser run keeps alive lives until the next collection: in
    // a cycle with defragmentation, the second one of the same cycle.
    IdSet survivors = live;
    if (!with_defrag)
      for (int32_t id : resurrected) survivors.insert(id);
    for (int32_t id : survivors) {
      bytes += bytes_of(objs.at(id).kind);
      count += objects_of(objs.at(id).kind);
    }
    // Pending finaliser nodes, and the nodes of the finalisers just run,
    // which this collection marked.
    const size_t nodes = fin_order.size() + (with_defrag ? 0 : finalised.size());
    bytes += 24u * nodes;
    count += nodes;
    for (void *s : storage) bytes += xrMM_getHpObjSize(header(s));
    count += storage.size();
    if (getenv("STRESS_DIFF") && !gcauto && KRT_objects - baseline_objects != count) {
      IdSet present;
      for (xrMM_Block *lists : {xrMM_f_blocks, xrMM_b_blocks}) {
        for (int c = 0; c < xrMM_CLASSES; c++) {
          for (xrMM_Block *b = lists[c].next; b != &lists[c]; b = b->next) {
            uint8_t *p = reinterpret_cast<uint8_t *>(xrMM_getFirstBlockAdr(b));
            uint8_t *end = c == 0 ? p + xrMM_BLOCK_USABLE : c == xrMM_LARGE_CLASS ? p + 8 : b->frontier;
            while (p < end) {
              KRT_ObjHeader *h = reinterpret_cast<KRT_ObjHeader *>(p);
              uint32_t size = c == 0 ? xrMM_getHpObjSize(h) : 8u * c;
              if (c == xrMM_LARGE_CLASS) size = 8;
              if (!(h->info & KRT_OBJ_FREE) && (h->td == &Node_td || h->td == &Outer_td || h->td == &Wide_td))
                present.insert(*reinterpret_cast<int32_t *>(h + 1));
              if (size == 0) break;
              p += size;
            }
          }
        }
      }
      for (int32_t id : survivors)
        if (objs.at(id).kind < ARRAY_NORMAL && !present.count(id))
          fprintf(stderr, "missing %d kind %d live %d resurrected %d keep %d fin %d\n", id, objs.at(id).kind,
                  int(live.count(id)), int(resurrected.count(id)), objs.at(id).keep, objs.at(id).fin);
      for (int32_t id : present)
        if (!survivors.count(id)) fprintf(stderr, "extra %d\n", id);
    }
    if (!gcauto) {
      EXPECT_EQ(KRT_objects - baseline_objects, count);
      EXPECT_EQ(KRT_usedmem - baseline_used, bytes);
    } else {
      EXPECT_GE(KRT_objects - baseline_objects, count);
    }

    // The program keeps using only what is live. Without a stack scan the
    // heap holds exactly the survivors; otherwise anything may linger.
    usable.assign(live.begin(), live.end());
    for (int32_t id : usable) cands[cand_count++] = objs.at(id).addr;
    if (!gcauto) {
      std::vector<int32_t> gone;
      objs.each([&](int32_t id, Obj &) {
        if (!survivors.count(id)) gone.push_back(id);
      });
      for (int32_t id : gone) objs.erase(id);
    }
  }
};

TEST(Collector, RandomisedMutatorAgainstShadowModel) {
  register_types();
  hand_slot = -1;
  COROUTINES_NEWCOROUTINE(holder_body, holder_space, sizeof holder_space, &holder, 0);
  COROUTINES_TRANSFER(&mutator, holder);
  xrMM_GCAUTO = 0;
  KRT_COLLECTOR_PROC();
  xrMM_GCAUTO = 1;
  // Only the program's own collections run, so that each can be checked.
  xrMM_FloatingHeaplimit = 0;
  KRT_maxmem = 0x40000000;
  KRT_threshold = xrMM_GCTHRESCNT = 0xFFFFFFFF;
  Stress s(20261216);
  s.baseline_objects = KRT_objects;
  s.baseline_used = KRT_usedmem;
#if defined(KRT_SANITIZED) && defined(KRT_EMULATED)
  const int default_steps = 60000;  // unoptimised, instrumented and emulated: the plain build runs it all
#elif defined(KRT_SANITIZED)
  const int default_steps = 250000;  // an instrumented run checks memory safety, at a quarter
#else
  const int default_steps = 1000000;
#endif
  const int steps = getenv("STRESS_STEPS") ? atoi(getenv("STRESS_STEPS")) : default_steps;
  int cycles = 0, defrags = 0;
  for (int i = 0; i < steps; i++) {
    s.step();
    if (s.rnd(100000) < 14 * 1000000 / default_steps) {
      bool defrag = s.rnd(3) == 0;
      bool gcauto = s.rnd(2) == 0;
      if (getenv("STRESS_NODEFRAG")) defrag = false;
      if (getenv("STRESS_NOAUTO")) gcauto = false;
      s.collect(defrag, gcauto);
      ASSERT_FALSE(testing::Test::HasFatalFailure()) << "after cycle " << cycles;
      cycles++;
      defrags += defrag;
    }
  }
  s.collect(true, false);
  EXPECT_GT(cycles, 100);
  EXPECT_GT(defrags, 25);
  for (int i = 0; i < ROOTS; i++) roots[i] = nullptr;
}

}  // namespace
