// The collection cycle, on a coroutine of its own, and the registration of
// the modules whose global pointers are the collector's roots.
#include "i386/krtI386.h"
#include "krt_iso.h"
#include "xrChecked.h"
#include "xrMM.h"
#include "xrO2MM.h"
#include "xrScript.h"
#include "xrThreads.h"

using namespace krt;
using namespace krt::xrO2MM;

namespace {

// The collector's stack also runs the finalisers due in a collection, so it
// is larger than marking alone needs.
constexpr uint32_t COLLECTOR_WORKSPACE = 65536;
alignas(16) uint8_t prs_wsp[COLLECTOR_WORKSPACE];
COROUTINES_COROUTINE CollectPrs = nullptr;  // the collector; while it runs, its caller
// The collector's own record, also published as krt::collector for the
// stack profile; this copy keeps KRT_COLLECTOR_PROC's test one load.
KRT_Coroutine *collector_record = nullptr;
uint32_t EmptyName = 0;

// ---- Module roots and the anchor trace ----

void print_line(const char *format, const void *args, uint32_t args_size) {
  char text[1024];
  Printf_sprintf(text, sizeof text, format, uint32_t(strlen(format)), args, args_size);
  KRT_StdOutS(text, 0);
}

struct Anchors {
  KRT_ModuleDesc *module;
  bool header_printed;

  void weigh(const char *kind, const void *anchor) {
    if (!xrMM_anchorTracing) return;
    const uint32_t weight = countingClosure();
    if (weight == 0) return;
    if (!header_printed) {
      const uint32_t args[2] = {reinterpret_cast<uint32_t>(module->name),
                                reinterpret_cast<uint32_t>(" globals:")};
      print_line("\\nMODULE %s%s\\n\\n", args, sizeof args);
      header_printed = true;
    }
    const uint32_t args[3] = {reinterpret_cast<uint32_t>(kind), reinterpret_cast<uint32_t>(anchor),
                              weight};
    print_line(" %s <A:%x> -> (%xH)\\n", args, sizeof args);
  }
};

// How the anchor trace names each kind of script item.
constexpr const char *ANCHOR_KINDS[] = {"POINTER", "ARRAY OF POINTERs", "RECORD ", "ARRAY OF RECORDs"};
static_assert(xrScript::POINTER == 0 && xrScript::POINTERS == 1 && xrScript::RECORD == 2 &&
              xrScript::RECORDS == 3, "ANCHOR_KINDS follows the kinds");

void MarkModules() {
  if (xrMM_anchorTracing)
    print_line("\\n*********************** GC ANCHORS TRACE ***********************\\n", nullptr, 0);
  for (KRT_ModuleDesc *m = KRT_MODULES; m != nullptr; m = m->next) {
    Anchors trace{m, false};
    if (m->offs == nullptr) continue;
    // A module's script holds the addresses of its globals.
    xrScript::each_place(
        0, m->offs, krt::Assertion::KRT_ASSERT_GLOBALS_RECORD, krt::Assertion::KRT_ASSERT_GLOBALS_ARRAY,
        [](void **slot) { AppendObject(slot); },
        [](KRT_TD *td, uint8_t *r) { ScanRecord(r, td->offsets); },
        [&trace](const xrScript::Item &item) {
          trace.weigh(ANCHOR_KINDS[item.kind], reinterpret_cast<void *>(item.first));
        });
  }
}

// ---- One collection and the cycle ----

// Finalisers may allocate between two sweeps, so each sweep and each
// compaction first has the allocator's set-aside run filed in the tree.
// Trace is trace::Cycle when the collector trace is on, trace::Off else.
template <class Trace> void do0(bool defrag, Trace &tracer) {
  xrMM_ReturnAllocRun();
  empty_queue();
  if (checked::on) check_roots();
  MarkModules();
  if (xrMM_GCAUTO) MarkStack();
  Closure();
  FinalNode *due = MarkDestructors();
  if (due != nullptr) Closure();
  if (checked::on) check_before_sweep();
  tracer.lap(trace::MARK);
  KRT_smallused = KRT_smallbusy = KRT_normalused = KRT_normalbusy = KRT_largebusy = 0;
  Sweep(xrMM_f_blocks, false, defrag);
  Sweep(xrMM_b_blocks, true, defrag);
  tracer.lap(trace::SWEEP);
  // Oldest registration first; nothing protects these calls.
  for (FinalNode *node = due; node != nullptr;) {
    FinalNode *next = node->next;
    node->proc(node->obj);
    tracer.count_finaliser();
    node = next;
  }
  tracer.lap(trace::FINALISE);
}

uint32_t truncc(double value) { return KRT_TRUNCC(value, 0, 0xFFFFFFFFu); }

// The heap limit follows the live data; the budget until the next automatic
// collection follows the threshold, while the threshold is below the limit
// (the allocator core collects for the budget only then).
void set_limit_and_budget() {
  if (xrMM_FloatingHeaplimit) {
    const uint32_t live = KRT_usedlheap + KRT_usedmem;
    uint32_t limit = truncc(double(live) * double(xrMM_FLOATING_FACTOR));
    const uint64_t cap = uint64_t(KRT_largebusy) + xrMM_HEAP_CEILING;
    if (limit > cap) limit = uint32_t(cap);
    const uint32_t avail = KRT_GetAvailablePhysicalMemory();
    if (avail != KRT_PHYSMEM_UNKNOWN) {
      const uint32_t physical = truncc((double(avail) + double(KRT_busymem)) * 0.75);
      if (limit > physical) limit = physical;
    }
    if (limit < KRT_busymem) limit = KRT_busymem;
    if (limit <= 1048575) limit = 1048576;
    KRT_maxmem = limit;
  }
  if (xrMM::budget_renewed()) {
    xrMM_GCTHRESCNT = KRT_busymem < 2 * (KRT_threshold / 3) ? KRT_threshold - KRT_busymem
                                                             : KRT_threshold / 3;
  }
}

// One cycle: one collection, or two with the compaction between them.
template <class Trace> void cycle(Trace &tracer) {
  const bool defrag = xrMM_DoDefrag || xrMM_KRT_AlwaysDefrag;
  tracer.begin(defrag);
  KRT_PrepareToGC();
  xrMM_DoDefrag = 0;
  do0(defrag, tracer);
  if (defrag) {
    xrMM_ReturnAllocRun();
    for (int c = 1; c <= xrMM_SMALL_CLASSES; c++) {
      DefragSort(&xrMM_f_blocks[c]);
      Defragment(&xrMM_f_blocks[c]);
    }
    DefragmentNormalBlocks(&xrMM_f_blocks[0]);
    AdjustRTStructures();
    tracer.lap(trace::COMPACT);
    do0(false, tracer);
  }
  set_limit_and_budget();
  KRT_FreeAfterGC();
  tracer.end();
}

void COLLECT() {
  for (;;) {
    if (trace::fd < 0) {
      trace::Off off;
      cycle(off);
    } else {
      trace::Cycle on;
      cycle(on);
    }
    COROUTINES_TRANSFER(&CollectPrs, CollectPrs);
  }
}

// ---- Registration ----

void patchTD(KRT_TD **ref) {
  if (*ref != nullptr) *ref = (*ref)->actual;
}

void patchOffsScript(const uint32_t *script) {
  if (script == nullptr) return;
  xrScript::each_item(script, [](const xrScript::Item &item) {
    if (item.kind == xrScript::RECORD || item.kind == xrScript::RECORDS)
      patchTD(reinterpret_cast<KRT_TD **>(item.td));
  });
}

void heapCopy(uint8_t *&end, const void *from, uint32_t bytes) {
  memcpy(end, from, bytes);
  end += bytes;
}

void dllAssert() { KRT_TRAP_F(KRT_TRAP_unloadedDLL); }

// Links the module, its globals become roots, and fixes up its
// descriptors and the descriptors its scripts name.
void register_module(KRT_ModuleDesc *md) {
  if (!xrMM_O2MM_init) KRT_INIT_O2MM();
  md->next = KRT_MODULES;
  KRT_MODULES = md;
  patchOffsScript(md->offs);
  for (KRT_TD *t = md->types; t != nullptr; t = t->next) {
    for (int i = 0; i <= t->level && i < 16; i++) patchTD(&t->base[i]);
    patchOffsScript(t->offsets);
  }
}

}  // namespace

extern "C" {

void KRT_INIT_O2MM(void) {
  destruct = nullptr;
  TAG_END = KRT_TAG_END;
  TAG_ARR = KRT_TAG_ARR;
  TAG_REC = KRT_TAG_REC;
  init_dynarrs();
  trace::open_from_environment();
  COROUTINES_NEWCOROUTINE(COLLECT, prs_wsp, sizeof prs_wsp, &CollectPrs, 0);
  collector_record = CollectPrs;
  krt::collector = collector_record;
  xrMM_COLLECTOR = KRT_COLLECTOR_PROC;
  xrMM_O2MM_init = 1;
  KRT_FINALEXE(FinalAll);
  EmptyName = 0;
}

// One collection cycle on the collector's coroutine. The callee-saved
// registers are spilled into this frame first, and the stack scan of this
// coroutine reaches down to here.
__attribute__((noinline)) void KRT_COLLECTOR_PROC(void) {
  if (!xrMM_O2MM_init || KRT_GetCurrent() == collector_record) return;
  void *sp = krt::spill_registers();
  xrMM_GCInvoker = KRT_GetCurrent();
  xrMM_StackEnd4GC = sp;
  COROUTINES_TRANSFER(&CollectPrs, CollectPrs);
  krt::keep_frame();
}

void KRT_MODULEXE(KRT_ModuleDesc *md, uint32_t) {
  check::module(md);
  register_module(md);
}

// A component's type information is copied into storage that outlives the
// component, and the copy is registered.
void KRT_MODULEDLL(KRT_ModuleDesc **list, KRT_ModuleDesc *md, uint32_t) {
  check::module(md);  // the component's own records: the copy is the library's
  if (!xrMM_O2MM_init) KRT_INIT_O2MM();
  uint32_t size = sizeof(KRT_ModuleDesc);
  for (KRT_TD *t = md->types; t != nullptr; t = t->next)
    size += sizeof(KRT_TD) + 4 * uint32_t(uint16_t(t->method_count)) + xrScript::length(t->offsets);
  uint8_t *area = static_cast<uint8_t *>(KRT_gmalloc(size));
  if (area == nullptr) KRT_TRAP_F(KRT_TRAP_noMemory);
  uint8_t *end = area;
  heapCopy(end, md, sizeof(KRT_ModuleDesc));
  KRT_ModuleDesc *copy_md = reinterpret_cast<KRT_ModuleDesc *>(area);
  KRT_TD *prev = nullptr;
  for (KRT_TD *t = md->types; t != nullptr; t = t->next) {
    KRT_TD *copy = reinterpret_cast<KRT_TD *>(end);
    if (prev == nullptr) copy_md->types = copy;
    else prev->next = copy;
    prev = copy;
    t->actual = copy;
    heapCopy(end, t, sizeof(KRT_TD));
    copy->module = copy_md;
    copy->offsets = reinterpret_cast<uint32_t *>(end);
    heapCopy(end, t->offsets, xrScript::length(t->offsets));
    if (t->method_count != 0) {
      copy->methods = reinterpret_cast<KRT_PROC *>(end);
      heapCopy(end, t->methods, 4 * uint32_t(uint16_t(t->method_count)));
    }
  }
  if (prev != nullptr) prev->next = nullptr;
  copy_md->component_next = *list;
  *list = copy_md;
  register_module(copy_md);
}

// The component is about to be unloaded: its globals stop being roots and its
// types' methods trap.
void KRT_DISABLE_COMPONENT(KRT_ModuleDesc *list) {
  if (TERMINATION_IsTerminating() || TERMINATION_HasHalted()) return;
  for (KRT_ModuleDesc *m = list; m != nullptr; m = m->component_next) {
    m->name = reinterpret_cast<const char *>(&EmptyName);
    m->offs = &TAG_END;
    m->cmds = nullptr;
    m->cnms = &EmptyName;
    for (KRT_TD *t = m->types; t != nullptr; t = t->next) {
      t->name = reinterpret_cast<const char *>(&EmptyName);
      for (int i = 0; i < t->method_count; i++) t->methods[i] = dllAssert;
    }
  }
}

}  // extern "C"
