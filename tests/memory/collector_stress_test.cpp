// A program-like mutator against a shadow model of its heap: records of
// several types with embedded records and arrays of records, open arrays
// (normal and large), objects held only on another coroutine's stack, kept
// objects, storage blocks and finalisers, changed by a million pointer
// operations (60,000 under the sanitizers) with collections, some
// defragmenting, at random points. Before and after every cycle the heap
// checker finds the heap sound; after every cycle the heap holds exactly
// what the model says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "heap_check.h"
#include "heap_settings.h"
#include "krt_iso.h"
#include "krt_rts.h"
#include "script.h"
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
Script Node_script, Inner_script, Outer_script, Wide_script, Ptr_script;

constexpr int ROOTS = 48;
void *roots[ROOTS];
// Every object the program may still use between two checks is also held
// here, so that the automatic collections in between reclaim nothing of it.
constexpr int CANDS = 65536;
void *cands[CANDS];
int cand_count = 0;
GlobalsScript Stress_script;
KRT_ModuleDesc Stress_desc = {nullptr, nullptr, "Stress", nullptr, nullptr, nullptr, &Node_td};

void register_types() {
  static bool done = false;
  if (done) return;
  done = true;
  Node_script = Script().pointer(offsetof(Node, left)).pointer(offsetof(Node, right)).end();
  Inner_script = Script().pointer(offsetof(Inner, p)).end();
  Outer_script = Script()
                     .record(&Inner_td, offsetof(Outer, in))
                     .records(&Inner_td, offsetof(Outer, arr[0]), offsetof(Outer, arr[2]))
                     .end();
  Wide_script = Script().pointers(offsetof(Wide, slots[0]), offsetof(Wide, slots[WIDE_SLOTS - 1])).end();
  Ptr_script = Script().pointer(0).end();
  make_type_desc(Node_td, "Node", sizeof(Node), Node_script.data());
  make_type_desc(Inner_td, "Inner", sizeof(Inner), Inner_script.data());
  make_type_desc(Outer_td, "Outer", sizeof(Outer), Outer_script.data());
  make_type_desc(Wide_td, "Wide", sizeof(Wide), Wide_script.data());
  make_type_desc(Ptr_td, "Ptr", 4, Ptr_script.data());
  Node_td.next = &Outer_td;
  Outer_td.next = &Wide_td;
  Stress_script = GlobalsScript().pointers(&roots[0], &roots[ROOTS - 1]).pointers(&cands[0], &cands[CANDS - 1]).end();
  Stress_desc.offs = Stress_script.data();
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
  uint32_t bytes = 0;          // what the heap gave it (an array: descriptor and data)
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
uint32_t record_size(Kind k) { return k == NODE ? sizeof(Node) : k == OUTER ? sizeof(Outer) : sizeof(Wide); }
uint32_t objects_of(Kind k) { return k >= ARRAY_NORMAL ? 2 : 1; }

void **slot_addr(Kind k, void *p, uint32_t i) {
  switch (k) {
    case NODE: return i == 0 ? &static_cast<Node *>(p)->left : &static_cast<Node *>(p)->right;
    case OUTER: return i == 0 ? &static_cast<Outer *>(p)->in.p : &static_cast<Outer *>(p)->arr[i - 1].p;
    case WIDE: return &static_cast<Wide *>(p)->slots[i];
    default: return &static_cast<void ***>(p)[0][i];
  }
}

// The bytes the heap gave an object of `data` bytes: its header and data,
// rounded up to the heap's 8-byte grain, no more.
::testing::AssertionResult fits(void *p, uint32_t data) {
  const uint32_t bytes = heap_object_bytes(p), least = data + uint32_t(sizeof(KRT_ObjHeader));
  if (bytes >= least && bytes < least + 8 && bytes % 8 == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bytes << " bytes for " << data << " bytes of data";
}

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
  uint32_t node_bytes = 0;  // a finaliser registration's node
  const HeapView *view = nullptr;  // the heap after the collection being checked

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
    if (k < ARRAY_NORMAL) {
      o.bytes = heap_object_bytes(p);
      EXPECT_TRUE(fits(p, record_size(k)));
    } else {
      void *data = static_cast<void **>(p)[0];
      o.bytes = heap_object_bytes(p) + heap_object_bytes(data);
      EXPECT_TRUE(fits(p, 8));  // length and element size of one dimension
      EXPECT_TRUE(fits(data, 4 * array_len(k)));
    }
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
      const uint32_t size = 16 + rnd(400);
      KRT_ALLOCATE(&s, size);
      EXPECT_TRUE(fits(s, size));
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

  // Checks an object found at p, and everything it reaches, against the
  // model, and records their addresses. (The checker has found no object
  // marked or moved.)
  struct Found {
    int32_t id;
    void *p;
    int32_t parent;
  };
  void check_object(int32_t id, void *p, IdSet &checked) {
    std::vector<Found> todo{{id, p, 0}};
    while (!todo.empty()) {
      const Found f = todo.back();
      todo.pop_back();
      check_one(f, checked, todo);
      if (HasFatalFailure()) return;
    }
  }
  void check_one(const Found &f, IdSet &checked, std::vector<Found> &todo) {
    const int32_t id = f.id;
    void *const p = f.p;
    const Obj &o = objs.at(id);
    ASSERT_TRUE(view->allocated(p)) << "object " << id << " (kind " << o.kind << ", reached from "
                                    << f.parent << ") is not on the heap";
    if (o.kind < ARRAY_NORMAL) {
      ASSERT_EQ(static_cast<int32_t *>(p)[0], id);
      ASSERT_EQ(static_cast<int32_t *>(p)[1], o.salt) << "contents of " << id;
      if (o.kind == OUTER) {
        ASSERT_EQ(static_cast<Outer *>(p)->arr[2].tag, o.salt);
      }
    } else {
      ASSERT_TRUE(view->allocated(static_cast<void **>(p)[0])) << "the data of array " << id;
      ASSERT_EQ(static_cast<uint32_t *>(p)[1], array_len(o.kind));
    }
    objs.at(id).addr = p;
    if (!checked.insert(id)) return;
    for (uint32_t i = 0; i < o.slots.size(); i++) {
      void *target = *slot_addr(o.kind, p, i);
      if (o.slots[i] == 0) {
        ASSERT_EQ(target, nullptr) << "slot " << i << " of " << id;
      } else {
        ASSERT_NE(target, nullptr) << "slot " << i << " of " << id;
        todo.push_back({o.slots[i], target, id});
      }
    }
  }
  static bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }

  // What the model says of the coming collection: the objects reachable
  // from its roots, the pending finalisers that are due, and what those keep
  // alive. Without a stack scan nothing is held on a stack.
  struct Prediction {
    std::vector<void *> held_before = std::vector<void *>(HELD);
    IdSet live, resurrected;
    std::vector<int32_t> due;
  };
  Prediction predict(bool gcauto) {
    Prediction p;
    std::vector<int32_t> root_list(std::begin(root_ids), std::end(root_ids));
    if (gcauto) {
      for (int i = 0; i < HELD; i++) {
        root_list.push_back(held_ids[i]);
        p.held_before[i] = held_view[i];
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
    reach(p.live, root_list);
    // Pending finalisers whose objects are unreachable run now, oldest first.
    for (int32_t id : fin_order) {
      if (!p.live.count(id)) p.due.push_back(id);
    }
    reach(p.resurrected, p.due);
    return p;
  }

  // The collection itself, from no candidates of the program's own.
  void run_collection(bool with_defrag, bool gcauto) {
    for (int i = 0; i < cand_count; i++) cands[i] = nullptr;
    cand_count = 0;
    xrMM_GCAUTO = gcauto;
    xrMM_DoDefrag = with_defrag;
    finalised.clear();
    EXPECT_EQ(collect_and_check(), "");
    xrMM_GCAUTO = 1;  // the steps between collections run with it, as a program does
    ASSERT_FALSE(xrMM_DoDefrag);
  }

  // Finalisers: the due ones (a conservative scan may keep some alive a
  // while longer), each once, oldest registration first.
  void check_finalisers(const std::vector<int32_t> &due, bool gcauto) {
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
  }

  // Everything reachable is there, intact, at its current copy.
  void check_reachable(const std::vector<void *> &held_before, bool gcauto) {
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
  }

  // What a finaliser run keeps alive lives until the next collection: in a
  // cycle with defragmentation, the second one of the same cycle.
  static IdSet survivors_of(const Prediction &p, bool with_defrag) {
    IdSet survivors = p.live;
    if (!with_defrag)
      for (int32_t id : p.resurrected) survivors.insert(id);
    return survivors;
  }

  // The counters follow the live set exactly when no stack is scanned.
  void check_counters(const IdSet &survivors, bool with_defrag, bool gcauto) {
    uint64_t bytes = 0, count = 0;
    for (int32_t id : survivors) {
      bytes += objs.at(id).bytes;
      count += objects_of(objs.at(id).kind);
    }
    // Pending finaliser nodes, and the nodes of the finalisers just run,
    // which this collection marked.
    const size_t nodes = fin_order.size() + (with_defrag ? 0 : finalised.size());
    bytes += uint64_t(node_bytes) * nodes;
    count += nodes;
    for (void *s : storage) bytes += heap_object_bytes(s);
    count += storage.size();
    if (!gcauto) {
      EXPECT_EQ(KRT_objects - baseline_objects, count);
      EXPECT_EQ(KRT_usedmem - baseline_used, bytes);
    } else {
      EXPECT_GE(KRT_objects - baseline_objects, count);
    }
  }

  // The program keeps using only what is live. Without a stack scan the
  // heap holds exactly the survivors; otherwise anything may linger.
  void keep_using_the_live(const IdSet &live, const IdSet &survivors, bool gcauto) {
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

  // A collection cycle, and the heap checked against the model.
  void collect(bool with_defrag, bool gcauto) {
    const Prediction p = predict(gcauto);
    ASSERT_EQ(check_heap(), "") << "before the collection";
    run_collection(with_defrag, gcauto);
    if (HasFatalFailure()) return;
    const HeapView after;
    ASSERT_EQ(after.problem(), "") << "after the collection";
    view = &after;
    check_finalisers(p.due, gcauto);
    if (HasFatalFailure()) return;
    check_reachable(p.held_before, gcauto);
    if (HasFatalFailure()) return;
    const IdSet survivors = survivors_of(p, with_defrag);
    check_counters(survivors, with_defrag, gcauto);
    keep_using_the_live(p.live, survivors, gcauto);
    view = nullptr;
  }
};

void no_finaliser(void *) {}

// The bytes one finaliser registration takes from the heap.
uint32_t measure_node_bytes() {
  void *obj = nullptr;
  KRT_NEW(&Node_td, &obj, sizeof(Node), 0);
  const uint32_t used = KRT_usedmem;
  KRT_DESTRUCTOR(obj, no_finaliser);
  const uint32_t node = KRT_usedmem - used;
  obj = nullptr;
  collect_without_stack_scan();  // runs the finaliser
  collect_without_stack_scan();  // reclaims the object and the node
  return node;
}

// The settings live in the fixture, off the stack, where the collections'
// conservative scan would read them.
class Collector : public HeapSettingsTest {};

TEST_F(Collector, RandomisedMutatorAgainstShadowModel) {
  register_types();
  hand_slot = -1;
  COROUTINES_NEWCOROUTINE(holder_body, holder_space, sizeof holder_space, &holder, 0);
  COROUTINES_TRANSFER(&mutator, holder);
  collect_without_stack_scan();
  // Only the program's own collections run, so that each can be checked.
  xrMM_FloatingHeaplimit = 0;
  KRT_maxmem = 0x40000000;
  KRT_threshold = xrMM_GCTHRESCNT = 0xFFFFFFFF;
  Stress s(20261216);
  s.node_bytes = measure_node_bytes();
  ASSERT_GT(s.node_bytes, 0u);
  s.baseline_objects = KRT_objects;
  s.baseline_used = KRT_usedmem;
  // A sanitizer checks every operation as it happens, so its run is sized by
  // what it must see, not by volume: every kind of step hundreds of times or
  // more, some 18,000 objects, about 120 checked cycles, a third of them
  // defragmenting (asserted below), heaps of many blocks. That is 60,000
  // steps, with or without emulation; the plain build runs the million.
#ifdef KRT_SANITIZED
  const int steps = 60000;
#else
  const int steps = 1000000;
#endif
  int cycles = 0, defrags = 0;
  for (int i = 0; i < steps; i++) {
    s.step();
    if (s.rnd(100000) < 14 * 1000000 / steps) {
      const bool defrag = s.rnd(3) == 0;
      const bool gcauto = s.rnd(2) == 0;
      s.collect(defrag, gcauto);
      ASSERT_FALSE(testing::Test::HasFatalFailure()) << "after cycle " << cycles;
      cycles++;
      defrags += defrag;
    }
  }
  s.collect(true, false);
  EXPECT_GT(cycles, 100);
  EXPECT_GT(defrags, 25);
  // The tests that follow in this process start from a heap without ours.
  for (void *&r : roots) r = nullptr;
  for (int i = 0; i < cand_count; i++) cands[i] = nullptr;
  cand_count = 0;
  collect_without_stack_scan();
  collect_without_stack_scan();  // and what the first one's finalisers kept alive
  EXPECT_EQ(check_heap(), "");
}

}  // namespace
