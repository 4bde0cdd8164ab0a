// The collector's edge cases: the stack scan switched off and on, the heap
// limit's floor, cycles with defragmentation, the anchor trace, components
// that are unloaded, and corrupted descriptors.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "child.h"
#include "catch_trap.h"
#include "heap_check.h"
#include "heap_settings.h"
#include "invariant_report.h"
#include "krt_iso.h"
#include "script.h"
#include "type_desc.h"

namespace {

struct Node {
  Node *next;
  int32_t value;
};
Script Node_script = Script().pointer(offsetof(Node, next)).end();
KRT_TD Node_td;
constexpr int GLOBALS = 8;
Node *globals[GLOBALS];
GlobalsScript Globals_script = GlobalsScript().pointers(&globals[0], &globals[GLOBALS - 1]).end();
KRT_ModuleDesc Globals_desc = {nullptr, nullptr, "Globals", Globals_script.data(), nullptr, nullptr, &Node_td};

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  make_type_desc(Node_td, "Node", sizeof(Node), Node_script.data());
  KRT_MODULE(&Globals_desc);
}

Node *new_node(int32_t value, Node *next = nullptr) {
  void *p;
  KRT_NEW(&Node_td, &p, sizeof(Node), 0);
  Node *n = static_cast<Node *>(p);
  n->value = value;
  n->next = next;
  return n;
}

class CollectorCases : public HeapSettingsTest {
 protected:
  void SetUp() override {
    setup();
    xrMM_GCAUTO = 1;
  }
  void TearDown() override {
    for (auto &g : globals) g = nullptr;
  }
};

__attribute__((noinline)) bool survives_in_local(KRT_BOOLEAN gcauto) {
  Node *volatile local = new_node(1);
  xrMM_GCAUTO = gcauto;
  EXPECT_EQ(collect_and_check(), "");
  return heap_holds(local);
}

TEST_F(CollectorCases, StackScanKeepsAnObjectHeldOnlyInALocal) {
  EXPECT_TRUE(survives_in_local(1));
  EXPECT_FALSE(survives_in_local(0));
}

// A coroutine body's call: takes the word in *value (and clears it there),
// keeps it in ebx, esi, edi and ebp alone while it transfers, and stores the
// four registers as it finds them when the transfer comes back into seen[0]
// to seen[3].
extern "C" void hold_in_registers(uint32_t *value, COROUTINES_COROUTINE *from,
                                  COROUTINES_COROUTINE to, uint32_t *seen);
asm(R"(
        .text
        .globl  hold_in_registers
        .type   hold_in_registers, @function
hold_in_registers:
        pushl   %ebp
        pushl   %esi
        pushl   %edi
        pushl   %ebx
        movl    20(%esp), %eax
        movl    (%eax), %ebx
        movl    $0, (%eax)
        movl    %ebx, %esi
        movl    %ebx, %edi
        movl    %ebx, %ebp
        xorl    %eax, %eax
        subl    $4, %esp
        pushl   32(%esp)
        pushl   32(%esp)
        call    COROUTINES_TRANSFER
        addl    $12, %esp
        movl    32(%esp), %eax
        movl    %ebx, 0(%eax)
        movl    %esi, 4(%eax)
        movl    %edi, 8(%eax)
        movl    %ebp, 12(%eax)
        popl    %ebx
        popl    %edi
        popl    %esi
        popl    %ebp
        ret
        .size   hold_in_registers, .-hold_in_registers
)");

uint32_t regs_value;    // what the holder takes next: no root of the collector
uint32_t regs_seen[4];  // the holder's registers after its last transfer came back
COROUTINES_COROUTINE regs_holder, regs_main;
alignas(16) uint8_t regs_space[32768];
void regs_body() {
  for (;;) hold_in_registers(&regs_value, &regs_holder, regs_main, regs_seen);
}

// Hands a new node to the holder and returns its address complemented, so
// that no word the scan can see here points at it.
__attribute__((noinline)) uint32_t hand_new_node() {
  regs_value = reinterpret_cast<uint32_t>(new_node(42));
  return ~regs_value;
}

TEST_F(CollectorCases, PointerInASuspendedCoroutinesRegistersSurvives) {
  COROUTINES_NEWCOROUTINE(regs_body, regs_space, sizeof regs_space, &regs_holder, 0);
  const uint32_t hidden = hand_new_node();
  COROUTINES_TRANSFER(&regs_main, regs_holder);
  ASSERT_EQ(regs_value, 0u);
  EXPECT_EQ(collect_and_check(), "");
  const Node *node = reinterpret_cast<const Node *>(~hidden);
  ASSERT_TRUE(heap_holds(node));
  EXPECT_EQ(node->value, 42);
  // Resumed, the holder finds the pointer in all four registers and then
  // holds nothing.
  COROUTINES_TRANSFER(&regs_main, regs_holder);
  for (uint32_t r : regs_seen) EXPECT_EQ(r, ~hidden);
}

TEST_F(CollectorCases, ModuleGlobalsAreRoots) {
  globals[3] = new_node(3, new_node(4));
  Node *drop = new_node(5);
  xrMM_GCAUTO = 0;
  EXPECT_EQ(collect_and_check(), "");
  EXPECT_EQ(globals[3]->value, 3);
  EXPECT_EQ(globals[3]->next->value, 4);
  EXPECT_FALSE(heap_holds(drop));
}

std::vector<void *> finalised;
void note_finalised(void *obj) { finalised.push_back(obj); }

TEST_F(CollectorCases, FinalisedObjectLivesUntilTheNextCollectionOrTheSecondOfADefragCycle) {
  xrMM_GCAUTO = 0;
  EXPECT_EQ(collect_and_check(), "");  // what earlier tests dropped goes first
  const uint32_t objects = KRT_objects;
  Node *a = new_node(1), *b = new_node(2);
  KRT_DESTRUCTOR(a, note_finalised);
  KRT_DESTRUCTOR(b, note_finalised);
  finalised.clear();
  EXPECT_EQ(collect_and_check(), "");
  ASSERT_EQ(finalised, (std::vector<void *>{a, b})) << "oldest registration first";
  EXPECT_EQ(KRT_objects, objects + 4) << "objects and nodes survive the collection that finalises";
  EXPECT_EQ(collect_and_check(), "");
  EXPECT_EQ(KRT_objects, objects);

  Node *c = new_node(3);
  KRT_DESTRUCTOR(c, note_finalised);
  finalised.clear();
  xrMM_DoDefrag = 1;
  EXPECT_EQ(collect_and_check(), "");
  EXPECT_FALSE(xrMM_DoDefrag);
  EXPECT_EQ(finalised.size(), 1u);
  EXPECT_EQ(KRT_objects, objects) << "the second collection of the cycle reclaims it";
}

TEST_F(CollectorCases, DefragmentationMovesSparseObjectsAndRedirectsReferences) {
  xrMM_GCAUTO = 0;  // nothing pinned by the stack
  // Two blocks of one size class: the first nearly full, the second with a
  // handful of survivors, which move into the first.
  static void *all[1400];
  for (auto &p : all) KRT_NEW(&Node_td, &p, sizeof(Node), 0);
  const HeapView placed;
  auto block_of = [&placed](void *p) { return placed.find(p)->block; };
  xrMM_Block *first_block = block_of(all[0]);
  xrMM_Block *second_block = block_of(all[1399]);
  ASSERT_NE(first_block, second_block);
  int kept_in_first = 0;
  Node *chain = nullptr;  // a reachable chain keeps most of the first block
  for (void *p : all) {
    if (block_of(p) == first_block && kept_in_first++ < 600) {
      Node *n = static_cast<Node *>(p);
      n->next = chain;
      chain = n;
    }
  }
  globals[0] = chain;
  Node *sparse[3] = {};
  int found = 0;
  for (int i = 1399; i >= 0 && found < 3; i--)
    if (block_of(all[i]) == second_block) sparse[found++] = static_cast<Node *>(all[i]);
  ASSERT_EQ(found, 3);
  sparse[0]->value = 100;
  sparse[1]->value = 101;
  sparse[2]->value = 102;
  globals[1] = sparse[0];            // a global
  Node *field_owner = chain;         // a field of a reachable object
  Node *old_field_target = sparse[1];
  Node *saved_next = field_owner->next;
  field_owner->next = sparse[1];
  sparse[1]->next = saved_next;
  globals[2] = sparse[2];
  KRT_DESTRUCTOR(sparse[2], note_finalised);  // a finaliser's object
  for (auto &p : all) p = nullptr;

  EXPECT_EQ(collect_and_check(), "");  // no defragmentation: the reference counts
  const uint32_t used = KRT_usedmem, objects = KRT_objects;
  xrMM_DoDefrag = 1;
  EXPECT_EQ(collect_and_check(), "");
  EXPECT_EQ(KRT_usedmem, used);
  EXPECT_EQ(KRT_objects, objects);
  EXPECT_NE(globals[1], sparse[0]) << "the global points to the new copy";
  EXPECT_EQ(globals[1]->value, 100);
  EXPECT_EQ(check_heap(), "");
  EXPECT_EQ(heap_place(globals[1]).block, first_block);
  EXPECT_NE(field_owner->next, old_field_target);
  EXPECT_EQ(field_owner->next->value, 101);
  EXPECT_EQ(heap_place(field_owner->next).block, first_block);
  EXPECT_EQ(globals[2]->value, 102);
  EXPECT_FALSE(heap_holds(sparse[0])) << "the old copy is reclaimed";
  // The finaliser's node followed its object.
  Node *moved_final = globals[2];
  globals[2] = nullptr;
  finalised.clear();
  EXPECT_EQ(collect_and_check(), "");
  ASSERT_EQ(finalised.size(), 1u);
  EXPECT_EQ(finalised[0], moved_final);
}

// ---- Allocation between collections ----

KRT_PROC real_collector;
struct AfterCollection {
  int count;
  uint32_t used, objects, budget;
} after;

void counting_collector() {
  real_collector();
  after = {after.count + 1, KRT_usedmem, KRT_objects, xrMM_GCTHRESCNT};
}

Script plain_script = Script().end();
KRT_TD Plain_td;  // typed, without pointers: its data may hold anything

// Records, untyped objects and storage of random sizes, with budgets that
// run out now and then: after every allocation the counters, the budget and
// the blocks' free bytes are exactly what that one allocation, and the
// collection it started if any, make them; the data of every record is
// zero, though the slots it takes were filled by the objects before.
TEST_F(CollectorCases, AllocationKeepsCountersBudgetAndBlocksExact) {
  make_type_desc(Plain_td, "Plain", 8, plain_script.data());
  real_collector = xrMM_COLLECTOR;
  xrMM_COLLECTOR = counting_collector;
  KRT_threshold = KRT_busymem + (16u << 20);
  ASSERT_LT(KRT_threshold, KRT_maxmem);
  ASSERT_EQ(collect_and_check(), "");
  std::mt19937 rng(20261217);
  std::vector<void *> storage;
  for (int step = 0; step < 4000; step++) {
    if (rng() % 200 == 0) xrMM_GCTHRESCNT = rng() % 400;
    const uint32_t r = rng() % 100;
    const uint32_t size = r < 70 ? 1 + rng() % 152 : r < 98 ? 153 + rng() % 3000 : 16329 + rng() % 9000;
    const uint32_t total = (size + 15) & ~7u;
    const uint32_t used = KRT_usedmem, objects = KRT_objects, budget_before = xrMM_GCTHRESCNT;
    const int collections = after.count;
    void *p = nullptr;
    const uint32_t kind = rng() % 8;
    if (kind == 0) {
      KRT_ALLOCATE(&p, size);
      storage.push_back(p);
    } else {
      KRT_NEW(kind == 1 ? krt_td_null : &Plain_td, &p, size, 0);
    }
    ASSERT_NE(p, nullptr);
    SCOPED_TRACE(testing::Message() << "step " << step << ", " << size << " bytes");
    const bool collected = total > budget_before;
    ASSERT_EQ(after.count, collections + int(collected));
    const uint32_t base_used = collected ? after.used : used;
    const uint32_t base_objects = collected ? after.objects : objects;
    const uint32_t base_budget = collected ? after.budget : budget_before;
    ASSERT_EQ(KRT_usedmem, base_used + total);
    ASSERT_EQ(KRT_objects, base_objects + 1);
    ASSERT_EQ(xrMM_GCTHRESCNT, base_budget > total ? base_budget - total : 0);
    ASSERT_EQ(check_heap(), "");
    if (kind >= 2) {
      const uint8_t *data = static_cast<uint8_t *>(p);
      for (uint32_t i = 0; i < size; i++) ASSERT_EQ(data[i], 0) << i;
    }
    std::memset(p, 0xA5, size);
  }
  EXPECT_GE(after.count, 10) << "budgets ran out";
  for (void *s : storage) KRT_DEALLOCATE(&s);
  EXPECT_EQ(collect_and_check(), "");
}

// A budget of exactly an object's bytes pays for it without a collection and
// is left at zero; 8 bytes less starts one first. Small, normal and large
// objects, records and storage, each right after one of its size, so that
// a block or run with room is there for it.
TEST_F(CollectorCases, BudgetCoveringExactlyTheObjectPaysWithoutCollecting) {
  make_type_desc(Plain_td, "Plain", 8, plain_script.data());
  real_collector = xrMM_COLLECTOR;
  xrMM_COLLECTOR = counting_collector;
  KRT_threshold = KRT_busymem + (16u << 20);
  EXPECT_EQ(collect_and_check(), "");
  for (uint32_t size : {1u, 16u, 152u, 153u, 200u, 16328u, 16329u}) {
    const uint32_t total = (size + 15) & ~7u;
    for (int32_t spare : {8, 0, -8}) {
      for (bool storage : {false, true}) {
        SCOPED_TRACE(testing::Message() << size << " bytes, budget " << spare << " over, "
                                        << (storage ? "storage" : "record"));
        auto allocate = [&](void **q) {
          if (storage) {
            KRT_ALLOCATE(q, size);
          } else {
            KRT_NEW(&Plain_td, q, size, 0);
          }
        };
        void *p = nullptr, *before = nullptr;
        xrMM_GCTHRESCNT = 1u << 30;
        allocate(&before);
        xrMM_GCTHRESCNT = total + spare;
        const uint32_t used = KRT_usedmem, objects = KRT_objects;
        const int collections = after.count;
        allocate(&p);
        ASSERT_NE(p, nullptr);
        if (spare >= 0) {
          EXPECT_EQ(after.count, collections);
          EXPECT_EQ(xrMM_GCTHRESCNT, uint32_t(spare));
          EXPECT_EQ(KRT_usedmem, used + total);
          EXPECT_EQ(KRT_objects, objects + 1);
        } else {
          ASSERT_EQ(after.count, collections + 1);
          EXPECT_EQ(xrMM_GCTHRESCNT, after.budget - total);
          EXPECT_EQ(KRT_usedmem, after.used + total);
          EXPECT_EQ(KRT_objects, after.objects + 1);
        }
        EXPECT_EQ(check_heap(), "");
        if (storage) {
          KRT_DEALLOCATE(&p);
          KRT_DEALLOCATE(&before);
        }
      }
    }
  }
}

// Records whose script is one or two plain pointers, in objects of one
// record, of several, of less than one, and records so small that an object
// of one record and one of two are laid out alike: every element's pointers
// keep their targets, and an object too small for one record keeps none.
struct Pair {
  Node *a;
  int32_t x;
  Node *b;
};
struct Cell {
  Node *p;
};
Script Pair_script = Script().pointer(offsetof(Pair, a)).pointer(offsetof(Pair, b)).end();
Script Cell_script = Script().pointer(offsetof(Cell, p)).end();
KRT_TD Pair_td, Cell_td;

TEST_F(CollectorCases, EveryElementOfSmallRecordArraysIsMarked) {
  make_type_desc(Pair_td, "Pair", sizeof(Pair), Pair_script.data());
  make_type_desc(Cell_td, "Cell", sizeof(Cell), Cell_script.data());
  xrMM_GCAUTO = 0;  // only the globals hold anything
  struct Case {
    KRT_TD *td;
    uint32_t elements;
  };
  const Case cases[] = {{&Pair_td, 1}, {&Pair_td, 2}, {&Pair_td, 3}, {&Cell_td, 1}, {&Cell_td, 2}, {&Cell_td, 3}};
  std::vector<Node *> kept;
  int g = 0;
  for (const Case &c : cases) {
    void *obj;
    KRT_NEW(c.td, &obj, c.td->size * c.elements, 0);
    for (uint32_t i = 0; i < c.elements; i++) {
      if (c.td == &Pair_td) {
        Pair *r = static_cast<Pair *>(obj) + i;
        r->a = new_node(int32_t(2 * i));
        r->b = new_node(int32_t(2 * i + 1));
        kept.insert(kept.end(), {r->a, r->b});
      } else {
        Cell *r = static_cast<Cell *>(obj) + i;
        r->p = new_node(int32_t(i));
        kept.push_back(r->p);
      }
    }
    globals[g++] = static_cast<Node *>(obj);
  }
  void *short_pair;  // 8 bytes: no whole record, nothing in it is traced
  KRT_NEW(&Pair_td, &short_pair, 8, 0);
  Node *unreached = new_node(9);
  static_cast<Pair *>(short_pair)->a = unreached;
  globals[g++] = static_cast<Node *>(short_pair);
  EXPECT_EQ(collect_and_check(), "");
  for (size_t i = 0; i < kept.size(); i++) EXPECT_TRUE(heap_holds(kept[i])) << "target " << i;
  EXPECT_FALSE(heap_holds(unreached));
}

// ---- Sweeping small blocks ----

// Records of 8 and of 16 data bytes (slots of 16 and of 24 bytes), whose
// first word points to the next record of a chain.
struct Link {
  Link *next;
};
Script Link_script = Script().pointer(0).end();
KRT_TD Link8_td, Link16_td;

std::string slots(std::initializer_list<std::pair<char, uint32_t>> runs) {
  std::string s;
  for (auto [state, n] : runs) s.append(n, state);
  return s;
}

// Runs of dead slots of every length from 1 to 9 between single live and
// free slots, up to `n` slots; with `live` 'L', runs of live slots of every
// length between single dead, free and kept slots.
std::string every_run_length(uint32_t n, char run = 'D') {
  std::string s;
  for (uint32_t k = 1; s.size() < n; k = k % 9 + 1)
    s += run == 'D' ? slots({{'D', k}, {'L', 1}, {'F', 1}})
                    : slots({{'L', k}, {'D', 1}, {'L', k}, {'F', 1}, {'L', k}, {'K', 1}});
  s.resize(n);
  return s;
}

// One block, filled from its start with a slot for each character of
// `states` and then collected twice: 'L' is live through both collections,
// 'K' too but only because it is kept (nothing reaches it), 'D' live in the
// first and dead in the second, 'F' dead in the first and so a free slot in
// the second.
struct SweepCase {
  const char *name;
  KRT_TD *td;
  std::string states;
};

uint32_t slot_bytes(const KRT_TD *td) { return (td->size + sizeof(KRT_ObjHeader) + 7) & ~7u; }

Link *new_link(KRT_TD *td, bool keep = false) {
  void *p;
  KRT_NEW(td, &p, td->size, KRT_BOOLEAN(keep));
  return static_cast<Link *>(p);
}

KRT_ObjHeader *header(const void *data) { return static_cast<KRT_ObjHeader *>(const_cast<void *>(data)) - 1; }

// A record in a block of its class that has handed out nothing else: the
// first slot of a new block.
Link *first_of_a_new_block(KRT_TD *td) {
  const uint32_t per_block = xrMM_BLOCK_USABLE / slot_bytes(td);
  for (uint32_t tries = 0; tries < 64 * per_block; tries++) {
    Link *l = new_link(td);
    xrMM_Block *b = xrMM_blockOf(header(l));
    if (header(l) == xrMM_getFirstBlockAdr(b) && b->frontier == reinterpret_cast<uint8_t *>(header(l)) + slot_bytes(td))
      return l;
  }
  return nullptr;
}

// Chains the records whose state is one of `alive` from globals[0]; the
// others are left to the collection, and the kept ones to their keeping.
void hold_only(const std::vector<Link *> &links, const std::string &states, const char *alive) {
  Link *chain = nullptr;
  for (size_t i = links.size(); i-- > 0;) {
    if (states[i] == 'K' || std::strchr(alive, states[i]) == nullptr) continue;
    links[i]->next = chain;
    chain = links[i];
  }
  globals[0] = reinterpret_cast<Node *>(chain);
}

// The free slots a sweep leaves, in list order: the slots it reclaimed, the
// highest address first, in front of those free before.
std::vector<KRT_ObjHeader *> free_list_of(const xrMM_Block *b) {
  std::vector<KRT_ObjHeader *> list;
  for (KRT_ObjHeader *h = b->free_list; h != nullptr && list.size() <= 2048;
       h = reinterpret_cast<KRT_ObjHeader *>(h->td))
    list.push_back(h);
  return list;
}

std::vector<KRT_ObjHeader *> expected_free_list(const std::vector<Link *> &links, const std::string &states,
                                                const char *reclaimed, std::vector<KRT_ObjHeader *> before) {
  std::vector<KRT_ObjHeader *> list;
  for (size_t i = links.size(); i-- > 0;)
    if (std::strchr(reclaimed, states[i]) != nullptr) list.push_back(header(links[i]));
  list.insert(list.end(), before.begin(), before.end());
  return list;
}

// After each collection the counters fall by exactly what the block lost,
// the block's free list and free bytes are what a slot-by-slot sweep makes,
// and a block with no live slot is given back, to be used again for
// another slot size.
TEST_F(CollectorCases, SweepingSmallBlocksRunByRun) {
  make_type_desc(Link8_td, "Link8", 8, Link_script.data());
  make_type_desc(Link16_td, "Link16", 16, Link_script.data());
  const uint32_t n16 = xrMM_BLOCK_USABLE / 16, n24 = xrMM_BLOCK_USABLE / 24;
  const SweepCase cases[] = {
      {"a whole block dead", &Link16_td, slots({{'D', n24}})},
      {"free and dead slots, none live", &Link16_td, slots({{'F', 3}, {'D', n24 - 5}, {'F', 2}})},
      {"dead but for its last slot", &Link16_td, slots({{'D', n24 - 1}, {'L', 1}})},
      {"dead but for its first slot", &Link16_td, slots({{'L', 1}, {'D', n24 - 1}})},
      {"a dead run at the block's end", &Link16_td, slots({{'L', 100}, {'F', 1}, {'D', n24 - 101}})},
      {"live, then dead runs of 1 to 3 at the end", &Link16_td,
       slots({{'L', n24 - 6}, {'D', 1}, {'L', 1}, {'D', 3}, {'F', 1}})},
      {"runs of every length", &Link16_td, every_run_length(n24)},
      {"runs of every length, 16-byte slots", &Link8_td, every_run_length(n16)},
      {"live runs of every length", &Link16_td, every_run_length(n24, 'L')},
      {"live runs of every length, 16-byte slots", &Link8_td, every_run_length(n16, 'L')},
      {"live but for a free slot", &Link16_td, slots({{'L', 301}, {'F', 1}, {'L', n24 - 302}})},
      {"live but for a kept slot", &Link16_td, slots({{'L', 302}, {'K', 1}, {'L', n24 - 303}})},
      {"a whole block live", &Link16_td, slots({{'L', n24}})},
      {"a whole block dead, 16-byte slots", &Link8_td, slots({{'D', n16}})},
      {"dead but for its last slot, 16-byte slots", &Link8_td, slots({{'D', n16 - 1}, {'L', 1}})},
      {"the frontier after one dead slot", &Link16_td, "D"},
      {"the frontier after three slots", &Link16_td, "DLD"},
      {"the frontier after five slots", &Link16_td, "LDDDD"},
      {"the frontier after nine slots", &Link16_td, "DDDDDDDDL"},
      {"the frontier after free and dead slots", &Link16_td, "FDFDD"},
  };
  for (const SweepCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string &states = c.states;
    KRT_TD *other = c.td == &Link16_td ? &Link8_td : &Link16_td;
    const uint32_t slot = slot_bytes(c.td);
    collect_without_stack_scan();
    std::vector<Link *> links{first_of_a_new_block(c.td)};
    ASSERT_NE(links[0], nullptr);
    xrMM_Block *const b = xrMM_blockOf(header(links[0]));
    ASSERT_NE(states[0], 'K');
    while (links.size() < states.size()) {
      links.push_back(new_link(c.td, states[links.size()] == 'K'));
      ASSERT_EQ(reinterpret_cast<uint8_t *>(links.back()), reinterpret_cast<uint8_t *>(links[links.size() - 2]) + slot);
    }
    hold_only(links, states, "LDF");
    collect_without_stack_scan();  // what finding the block left goes
    ASSERT_EQ(check_heap(), "");

    const auto count = [&states](const char *which) {
      return uint32_t(std::count_if(states.begin(), states.end(), [which](char s) { return std::strchr(which, s); }));
    };
    struct Step {
      const char *alive, *reclaimed;
    };
    std::vector<KRT_ObjHeader *> free_before;
    for (const Step step : {Step{"LKD", "F"}, Step{"LK", "D"}}) {
      hold_only(links, states, step.alive);
      const uint32_t used = KRT_usedmem, objects = KRT_objects, busy = KRT_busymem;
      collect_without_stack_scan();
      ASSERT_EQ(check_heap(), "") << "after the collection that reclaims " << step.reclaimed;
      const uint32_t lost = count(step.reclaimed);
      EXPECT_EQ(KRT_objects, objects - lost);
      EXPECT_EQ(KRT_usedmem, used - lost * slot);
      const HeapView view;
      if (count(step.alive) == 0) {
        EXPECT_EQ(KRT_busymem, busy - xrMM_BLOCK_SIZE) << "the block is given back";
        for (Link *l : links) ASSERT_EQ(view.find(l), nullptr);
        // The next block of another slot size is this one, laid out anew.
        Link *reused = nullptr;
        std::vector<Link *> others;
        for (uint32_t i = 0; i < 16 * xrMM_BLOCK_USABLE / 16 && reused == nullptr; i++) {
          others.push_back(new_link(other));
          if (xrMM_blockOf(header(others.back())) == b) reused = others.back();
        }
        ASSERT_NE(reused, nullptr);
        EXPECT_EQ(b->size_class, slot_bytes(other) / 8);
        EXPECT_EQ(header(reused), xrMM_getFirstBlockAdr(b));
        EXPECT_EQ(check_heap(), "");
        break;
      }
      EXPECT_EQ(KRT_busymem, busy);
      const std::vector<KRT_ObjHeader *> expected = expected_free_list(links, states, step.reclaimed, free_before);
      EXPECT_EQ(free_list_of(b), expected);
      EXPECT_EQ(b->avail, xrMM_BLOCK_USABLE - count(step.alive) * slot);
      for (size_t i = 0; i < links.size(); i++)
        ASSERT_EQ(view.allocated(links[i]), std::strchr(step.alive, states[i]) != nullptr) << "slot " << i;
      free_before = expected;
    }
    globals[0] = nullptr;
    for (size_t i = 0; i < links.size(); i++) {
      if (states[i] != 'K') continue;
      void *kept = links[i];
      KRT_DISPOSE(&kept);
    }
  }
}

// Before defragmentation the sweep marks a block that holds a kept object as
// one whose objects must not move; the others of a sparse block move. The
// survivors are single slots, or one run of eight.
TEST_F(CollectorCases, AKeptObjectPinsItsSparseBlockInDefragmentation) {
  make_type_desc(Link16_td, "Link16", 16, Link_script.data());
  const uint32_t per_block = xrMM_BLOCK_USABLE / 24;
  struct Case {
    std::vector<uint32_t> survivors;  // places in the sparse block
    int kept;                         // which of them is kept; -1 none
  };
  const Case cases[] = {{{200, 300, 400}, -1}, {{200, 300, 400}, 1}, {{200, 201, 202, 203, 204, 205, 206, 207}, -1},
                        {{200, 201, 202, 203, 204, 205, 206, 207}, 3}, {{200, 201, 202, 203, 204, 205, 206, 207}, 6}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.survivors.size() << " survivors, kept " << c.kept);
    collect_without_stack_scan();
    Link *first = first_of_a_new_block(&Link16_td);
    ASSERT_NE(first, nullptr);
    // A nearly full block, then a sparse one.
    std::vector<Link *> links{first};
    std::string states(2 * per_block, 'D');
    for (uint32_t i = 0; i < per_block - 20; i++) states[i] = 'L';
    for (uint32_t at : c.survivors) states[per_block + at] = 'L';
    const uint32_t kept_at = c.kept < 0 ? 0 : per_block + c.survivors[c.kept];
    for (uint32_t i = 1; i < 2 * per_block; i++) links.push_back(new_link(&Link16_td, i == kept_at));
    hold_only(links, states, "L");
    std::vector<Link *> sparse;
    for (uint32_t at : c.survivors) sparse.push_back(links[per_block + at]);
    ASSERT_NE(xrMM_blockOf(header(sparse[0])), xrMM_blockOf(header(links[0])));
    xrMM_DoDefrag = 1;
    collect_without_stack_scan();
    ASSERT_EQ(check_heap(), "");
    std::vector<Link *> now;
    for (Link *l = reinterpret_cast<Link *>(globals[0]); l != nullptr; l = l->next) now.push_back(l);
    ASSERT_EQ(now.size(), per_block - 20 + sparse.size());
    for (size_t i = 0; i < sparse.size(); i++)
      EXPECT_EQ(now[per_block - 20 + i] == sparse[i], c.kept >= 0) << "survivor " << i;
    globals[0] = nullptr;
    if (c.kept >= 0) {
      void *k = sparse[c.kept];
      KRT_DISPOSE(&k);
    }
  }
}

TEST(CollectorPrograms, HeapLimitHasAFloor) {
  ChildResult r = run_program("collector", {"limit"});
  EXPECT_EQ(r.status, 0);
  unsigned used = 0, busy = 0, limit = 0;
  ASSERT_EQ(sscanf(r.out.c_str(), "used %u busy %u limit %u", &used, &busy, &limit), 3) << r.out;
  EXPECT_LT(used * 2.85, 1048576.0);
  EXPECT_EQ(limit, 1048576u);
}

TEST(CollectorPrograms, AnchorTrace) {
  ChildResult r = run_program("collector", {"trace"});
  unsigned address = 0;
  const size_t at = r.out.rfind("first at ");
  ASSERT_NE(at, std::string::npos) << r.out;
  ASSERT_EQ(sscanf(r.out.c_str() + at, "first at %x", &address), 1);
  char line[128];
  snprintf(line, sizeof line, " POINTER <A:%x> -> (20H)\n", address);
  EXPECT_EQ(r.out.substr(0, at),
            "\n*********************** GC ANCHORS TRACE ***********************\n"
            "\nMODULE Trace globals:\n\n" +
                std::string(line));
}

// The report says what failed besides the code.
TEST(CollectorPrograms, CorruptDescriptorsAreAssertionsNotCrashes) {
  const struct {
    const char *code, *line;
  } cases[] = {
      {"109", "#RTS: unhandled exception #109: ASSERT(FALSE, 109): marking reaches an object with an "
              "invalid type descriptor"},
      {"114", "#RTS: unhandled exception #114: ASSERT(FALSE, 114): a module's globals script names a "
              "record with an invalid descriptor"},
      {"148", "#RTS: unhandled exception #148: ASSERT(FALSE, 148): a large object has an invalid type "
              "descriptor"},
  };
  for (const auto &c : cases) {
    ChildResult r = run_program("collector", {c.code});
    EXPECT_EQ(r.out, std::string("\n") + c.line + "\n") << c.code;
    EXPECT_EQ(r.status, KRT_ABORT_STATUS) << c.code;
  }
}

// Builds made for finding faults stop at a broken heap with the place and
// the invariant; release builds end the walk of the block, as before.
TEST(CollectorPrograms, ABrokenHeaderStopsFaultFindingBuilds) {
  ChildResult r = run_program("collector", {"broken-header"});
#if defined(NDEBUG)
  EXPECT_EQ(r.out, "not detected\n");
  EXPECT_EQ(r.status, 0);
#else
  expect_invariant_report(r, "heap", "size != 0");
#endif
}

// ---- Components ----
struct Thing {
  Node *held;
};
Script Thing_script = Script().pointer(offsetof(Thing, held)).end();
void thing_method() {}
KRT_PROC thing_methods[1] = {thing_method};
KRT_TD Thing_td;
Node *component_global;
GlobalsScript Component_script = GlobalsScript().pointer(&component_global).end();
KRT_ModuleDesc Component_desc = {nullptr, nullptr, "Plugin", Component_script.data(), nullptr, nullptr, &Thing_td};
KRT_ModuleDesc *component = nullptr;
void call_method(void *td) { static_cast<KRT_TD *>(td)->methods[0](); }
void call_method_body(void *arg) { call_method(arg); }

TEST_F(CollectorCases, ComponentsAreCopiedAndCutLoose) {
  std::memset(&Thing_td, 0, sizeof Thing_td);
  Thing_td.size = sizeof(Thing);
  Thing_td.name = "Thing";
  Thing_td.base[0] = &Thing_td;
  Thing_td.offsets = Thing_script.data();
  Thing_td.methods = thing_methods;
  Thing_td.method_count = 1;
  Thing_td.actual = &Thing_td;
  Thing_td.magic = KRT_TD_MAGIC;
  KRT_MODULEDLL(&component, &Component_desc, 0);
  ASSERT_NE(component, nullptr);
  KRT_TD *copy = Thing_td.actual;
  EXPECT_NE(copy, &Thing_td);
  EXPECT_EQ(component->types, copy);
  EXPECT_EQ(copy->actual, copy);
  EXPECT_EQ(copy->base[0], copy) << "the copy's base table names the copy";
  EXPECT_NE(copy->offsets, Thing_script.data());
  EXPECT_EQ(copy->methods[0], thing_method);

  xrMM_GCAUTO = 0;
  component_global = new_node(9);
  EXPECT_EQ(collect_and_check(), "");
  EXPECT_TRUE(heap_holds(component_global)) << "a component's globals are roots";
  KRT_DISABLE_COMPONENT(component);
  EXPECT_EQ(collect_and_check(), "");
  EXPECT_FALSE(heap_holds(component_global)) << "no longer after it is cut loose";
  EXPECT_EQ(check_heap(), "");
  int32_t number = -1;
  char message[KRT_MESSAGE_SIZE];
  ASSERT_TRUE(catch_trap(call_method_body, copy, &number, message));
  EXPECT_EQ(number, 21);
  EXPECT_STREQ(message, "call to unloaded DLL");
  component_global = nullptr;
}

}  // namespace
