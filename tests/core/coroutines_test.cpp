// Coroutines: the switch, their separate handler chains and histories, their
// registers for the collector, and the programs that end in one.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "child.h"
#include "catch_trap.h"
#include "coroutines_fixture.h"

namespace {

TEST(Coroutines, PassControlBackAndForthManyTimes) {
  const int16_t depth = KRT_GetCurrent()->history_depth;
  fx_make_pair();
  const int rounds = 200000;
  for (int i = 0; i < rounds; i++) fx_round();
  EXPECT_EQ(fx_a_count, uint32_t(rounds));
  EXPECT_EQ(fx_b_count, uint32_t(rounds));
  EXPECT_EQ(fx_a_caught, uint32_t(rounds));
  EXPECT_TRUE(fx_current_ok);
  EXPECT_EQ(KRT_GetCurrent(), KRT_MainCoroutine());
  EXPECT_EQ(fx_main, KRT_MainCoroutine());
  // A's raises stayed in A: main's chain and history are untouched, A's
  // history is balanced and its chain empty between rounds.
  EXPECT_EQ(KRT_GetCurrent()->handler_head, nullptr);
  EXPECT_EQ(KRT_GetCurrent()->history_depth, depth);
  EXPECT_EQ(fx_a->history_depth, 0);
  EXPECT_EQ(fx_a->handler_head, nullptr);
  EXPECT_EQ(fx_b->protection, 3);
}

TEST(Coroutines, RingHoldsEveryRecordOnceWhenWorkspacesAreReused) {
  fx_make_pair();
  const int size = fx_ring_size();
  fx_make_pair();
  EXPECT_EQ(fx_ring_size(), size);
  std::set<KRT_Coroutine *> seen;
  KRT_Coroutine *c = KRT_GetCurrent();
  do {
    EXPECT_TRUE(seen.insert(c).second);
    c = c->next;
  } while (c != KRT_GetCurrent());
  EXPECT_TRUE(seen.count(fx_a) && seen.count(fx_b));
}

uint8_t tiny[1024];
COROUTINES_COROUTINE tiny_co;
void nothing() {}
void make_tiny(void *) { COROUTINES_NEWCOROUTINE(nothing, tiny, sizeof tiny, &tiny_co, 0); }
COROUTINES_COROUTINE refused_from;
void transfer_to_nil(void *) { COROUTINES_TRANSFER(&refused_from, nullptr); }

TEST(Coroutines, BadCreationAndTransferTrap) {
  int32_t number = -1;
  char message[KRT_MESSAGE_SIZE];
  const auto mark = reinterpret_cast<COROUTINES_COROUTINE>(uintptr_t(0x5EC0));
  refused_from = mark;
  for (void (*body)(void *) : {make_tiny, transfer_to_nil}) {
    ASSERT_TRUE(catch_trap(body, nullptr, &number, message));
    EXPECT_EQ(number, 13);
    EXPECT_STREQ(message, "COROUTINE exception");
  }
  EXPECT_EQ(refused_from, mark) << "a refused transfer writes nothing";
  EXPECT_EQ(KRT_GetCurrent(), KRT_MainCoroutine());
}

// A transfer to the running coroutine names it in `from` and goes on: no
// registers are saved, so its saved stack pointer keeps a mark (which a
// switch would also try to resume).
TEST(Coroutines, TransferToTheRunningCoroutineOnlyNamesIt) {
  KRT_Coroutine *const running = KRT_GetCurrent();
  void *const saved = running->stack_end;
  void *mark[8] = {};
  running->stack_end = mark;
  COROUTINES_COROUTINE from = nullptr;
  COROUTINES_TRANSFER(&from, running);
  EXPECT_EQ(running->stack_end, static_cast<void *>(mark));
  running->stack_end = saved;
  EXPECT_EQ(from, running);
  EXPECT_EQ(KRT_GetCurrent(), running);
}

// A coroutine that reports what it finds each time it runs: the running
// record and its own link.
COROUTINES_COROUTINE probe, probe_main;
uint8_t probe_space[32768] __attribute__((aligned(16)));
KRT_Coroutine *probe_saw_current, *probe_saw_next;
void probe_body() {
  for (;;) {
    probe_saw_current = KRT_GetCurrent();
    probe_saw_next = probe_saw_current->next;
    COROUTINES_TRANSFER(&probe, probe_main);
  }
}

void unlink_probe() {
  KRT_Coroutine *p = KRT_GetCurrent();
  while (p->next != probe) p = p->next;
  p->next = probe->next;
}

// The transfer makes its target current by the rule KRT_SetCurrent follows
// (a record in no ring becomes a ring of one; a linked one keeps its link):
// the two are run on records in the same state and must agree.
TEST(Coroutines, TransferMakesCurrentAsSetCurrentDoes) {
  COROUTINES_NEWCOROUTINE(probe_body, probe_space, sizeof probe_space, &probe, 0);
  KRT_Coroutine *const main_co = KRT_GetCurrent();
  enum Link { NONE, ITSELF, MAIN };
  struct Case {
    Link before, after;
  } const cases[] = {{NONE, ITSELF}, {ITSELF, ITSELF}, {MAIN, MAIN}};
  auto link = [&](Link l) -> KRT_Coroutine * {
    return l == NONE ? nullptr : l == ITSELF ? probe : main_co;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.before);
    // Out of the ring while its link is set by hand, so the ring stays whole.
    unlink_probe();
    probe->next = link(c.before);
    KRT_SetCurrent(probe);
    KRT_Coroutine *const set_current = KRT_GetCurrent();
    KRT_Coroutine *const set_next = probe->next;
    KRT_SetCurrent(main_co);
    probe->next = link(c.before);
    probe_saw_current = probe_saw_next = nullptr;
    COROUTINES_TRANSFER(&probe_main, probe);
    EXPECT_EQ(KRT_GetCurrent(), main_co);
    EXPECT_EQ(probe_main, main_co);
    EXPECT_EQ(set_current, probe);
    EXPECT_EQ(probe_saw_current, probe);
    EXPECT_EQ(set_next, link(c.after)) << "KRT_SetCurrent";
    EXPECT_EQ(probe_saw_next, set_next) << "the transfer";
    // Back into the ring.
    probe->next = main_co->next;
    main_co->next = probe;
  }
}

// Leaves `value` in ebx, esi, edi and ebp while it transfers, then restores
// them; returns a bit for each of the four (ebx 1, esi 2, edi 4, ebp 8) that
// did not hold `value` any more when the transfer came back. The call of the
// transfer is made with the stack aligned as the compiler's calls are.
extern "C" uint32_t transfer_holding(uint32_t value, COROUTINES_COROUTINE *from,
                                     COROUTINES_COROUTINE to);
asm(R"(
        .text
        .globl  transfer_holding
        .type   transfer_holding, @function
transfer_holding:
        pushl   %ebp
        pushl   %esi
        pushl   %edi
        pushl   %ebx
        movl    20(%esp), %esi
        movl    %esi, %edi
        movl    %esi, %ebx
        movl    %esi, %ebp
        subl    $4, %esp
        pushl   32(%esp)
        pushl   32(%esp)
        call    COROUTINES_TRANSFER
        addl    $12, %esp
        movl    20(%esp), %ecx
        xorl    %eax, %eax
        cmpl    %ecx, %ebx
        je      1f
        orl     $1, %eax
1:      cmpl    %ecx, %esi
        je      2f
        orl     $2, %eax
2:      cmpl    %ecx, %edi
        je      3f
        orl     $4, %eax
3:      cmpl    %ecx, %ebp
        je      4f
        orl     $8, %eax
4:      popl    %ebx
        popl    %edi
        popl    %esi
        popl    %ebp
        ret
        .size   transfer_holding, .-transfer_holding
)");

const uint32_t kHeld = 0x5EC0DE01;
COROUTINES_COROUTINE holder, holder_main;
uint8_t holder_space[32768] __attribute__((aligned(16)));
uint32_t holder_lost = 0xFF;  // what transfer_holding returned last
void holder_body() {
  for (;;) holder_lost = transfer_holding(kHeld, &holder, holder_main);
}

// Scans like the collector: a suspended stack holds poisoned red zones.
__attribute__((no_sanitize_address)) bool range_holds(const uint8_t *from, const uint8_t *to,
                                                      uint32_t value) {
  for (const uint8_t *p = from; p + 4 <= to; p++) {
    uint32_t w = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    if (w == value) return true;
  }
  return false;
}

TEST(Coroutines, SuspendedRegistersAreInTheRecordOrOnTheStack) {
  COROUTINES_NEWCOROUTINE(holder_body, holder_space, sizeof holder_space, &holder, 0);
  KRT_PrepareToGC();
  EXPECT_EQ(holder->register_length, 0u) << "a coroutine that never ran holds nothing";
  COROUTINES_TRANSFER(&holder_main, holder);
  KRT_PrepareToGC();
  const KRT_Coroutine *co = KRT_GetCurrent();
  EXPECT_EQ(co->register_length, 20u);
  ASSERT_GT(holder->register_length, 4u);
  const auto *stack_end = static_cast<const uint8_t *>(holder->stack_end);
  const auto *stack_base = static_cast<const uint8_t *>(holder->stack_base);
  ASSERT_TRUE(stack_end != nullptr && stack_end < stack_base);
  // What the collector scans: the saved stack and the register area.
  EXPECT_TRUE(range_holds(stack_end, stack_base, kHeld) ||
              range_holds(holder->register_area,
                          holder->register_area + holder->register_length, kHeld));
  // The register area holds the registers the switch saved.
  for (uint32_t i = 0; i < holder->register_length; i++)
    EXPECT_EQ(holder->register_area[i], stack_end[i]);
}

// The switch saves and restores every callee-saved register of the code that
// called the transfer, ebp too, here in two coroutines at once.
TEST(Coroutines, TransferKeepsTheCalleeSavedRegisters) {
  COROUTINES_NEWCOROUTINE(holder_body, holder_space, sizeof holder_space, &holder, 0);
  holder_lost = 0xFF;
  COROUTINES_TRANSFER(&holder_main, holder);
  EXPECT_EQ(transfer_holding(0x600DF00D, &holder_main, holder), 0u) << "main's registers";
  EXPECT_EQ(holder_lost, 0u) << "the holder's registers";
}

// What a new coroutine's body finds when it starts: the offset of a 16-byte
// aligned local from a 16-byte boundary (the compiler takes the stack to be
// aligned as a call leaves it and does not realign it), and the number of
// saved frame pointers up to the chain's end, each inside the workspace.
COROUTINES_COROUTINE fresh, fresh_main;
uint8_t fresh_space[32768] __attribute__((aligned(16)));
uint32_t fresh_misalignment, fresh_frames;
bool fresh_frames_inside;
void fresh_body() {
  alignas(16) uint8_t probe[16];
  volatile uintptr_t address = reinterpret_cast<uintptr_t>(probe);  // not folded to its assumption
  fresh_misalignment = address % 16;
  fresh_frames = 0;
  fresh_frames_inside = true;
  for (void *const *fp = static_cast<void *const *>(__builtin_frame_address(0));
       fp != nullptr && fresh_frames < 16; fp = static_cast<void *const *>(*fp)) {
    const auto *p = reinterpret_cast<const uint8_t *>(fp);
    if (p < fresh_space || p >= fresh_space + sizeof fresh_space) {
      fresh_frames_inside = false;
      break;
    }
    fresh_frames++;
  }
  for (;;) COROUTINES_TRANSFER(&fresh, fresh_main);
}

TEST(Coroutines, NewCoroutineStartsAsIfCalled) {
  fresh_misalignment = fresh_frames = 99;
  // A workspace that neither starts nor ends on a boundary.
  COROUTINES_NEWCOROUTINE(fresh_body, fresh_space + 3, sizeof fresh_space - 8, &fresh, 0);
  COROUTINES_TRANSFER(&fresh_main, fresh);
  EXPECT_EQ(fresh_misalignment, 0u);
  EXPECT_TRUE(fresh_frames_inside);
  EXPECT_LT(fresh_frames, 16u) << "the frame chain of a new coroutine ends";
}

// The record lies at the end of the workspace and the stack below it: a
// stack that outgrows its room runs into the guard below, never into the
// record.
uint8_t spare_space[65536] __attribute__((aligned(16)));
COROUTINES_COROUTINE spare, spare_main;
uint32_t spare_runs;
void spare_body() {
  for (;;) {
    spare_runs++;
    COROUTINES_TRANSFER(&spare, spare_main);
  }
}

TEST(Coroutines, RecordLiesAtTheWorkspaceEndAboveTheStack) {
  for (uint32_t size : {uint32_t(sizeof spare_space), uint32_t(COROUTINES_MIN_WORKSPACE + 3)}) {
    COROUTINES_NEWCOROUTINE(spare_body, spare_space, size, &spare, 0);
    const auto *record = reinterpret_cast<const uint8_t *>(spare);
    EXPECT_GE(record + sizeof(KRT_Coroutine), spare_space + size - 16);
    EXPECT_LE(record + sizeof(KRT_Coroutine), spare_space + size);
    EXPECT_LE(static_cast<const uint8_t *>(spare->stack_base), record);
  }
}

// A workspace used again, with another size, holds one record of the ring.
TEST(Coroutines, ReusedWorkspaceOfAnotherSizeLeavesOneRecordInTheRing) {
  const int before = fx_ring_size();
  COROUTINES_NEWCOROUTINE(spare_body, spare_space, sizeof spare_space, &spare, 0);
  COROUTINES_NEWCOROUTINE(spare_body, spare_space, sizeof spare_space / 2, &spare, 0);
  int inside = 0;
  KRT_Coroutine *c = KRT_GetCurrent();
  do {
    const auto *p = reinterpret_cast<const uint8_t *>(c);
    if (p >= spare_space && p < spare_space + sizeof spare_space) inside++;
    c = c->next;
  } while (c != KRT_GetCurrent());
  EXPECT_EQ(inside, 1);
  EXPECT_LE(fx_ring_size(), before + 1);
  spare_runs = 0;
  COROUTINES_TRANSFER(&spare_main, spare);
  EXPECT_EQ(spare_runs, 1u);
}

// The bottom of a workspace, below the stack a coroutine has used, is the
// program's memory: writing there does not fault on the stack's guard.
TEST(Coroutines, BottomOfAWorkspaceStaysWritable) {
  COROUTINES_NEWCOROUTINE(spare_body, spare_space, sizeof spare_space, &spare, 0);
  COROUTINES_TRANSFER(&spare_main, spare);
  memset(spare_space, 0xA5, sizeof spare_space / 2);
  EXPECT_EQ(spare_space[0], 0xA5);
  EXPECT_EQ(spare_space[sizeof spare_space / 2 - 1], 0xA5);
  spare_runs = 0;
  COROUTINES_TRANSFER(&spare_main, spare);
  EXPECT_EQ(spare_runs, 1u);
}

TEST(CoroutinePrograms, BodyThatReturnsEndsTheProgram) {
  ChildResult r = run_program("coroutines", {"return"});
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #13: COROUTINE exception\n");
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

TEST(CoroutinePrograms, RaiseNeverCrossesIntoAnotherCoroutine) {
  // main has an armed frame, the coroutine has none: the program ends.
  ChildResult r = run_program("coroutines", {"cross"});
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #0: invalid index\n" +
                       std::string("Worker.Step           5\n"));
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

}  // namespace
