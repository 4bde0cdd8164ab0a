// Coroutines: each one's KRT_Coroutine record lies at the end of its
// workspace and its stack below the record, growing down toward the
// workspace's start, where a guard (krtGuards.cpp) stops it: an overrun
// meets the guard, never the record. Every record joins the ring of all
// coroutines. A switch saves the running coroutine's registers on its own
// stack and resumes the other one where it last switched away.
#include <stddef.h>
#include <string.h>

#include "i386/krtI386.h"
#include "krtSupport.h"
#include "krt_iso.h"
#include "krt_rts.h"
#include "xrChecked.h"
#include "xrThreads.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KRT_ASAN 1
#endif

namespace {

using krt::IMPL_INITIAL_SP;
using krt::IMPL_STACK_BOTTOM;
using krt::IMPL_STACK_CHECK;
using krt::IMPL_STACK_SIZE;

// The fields the transfer of krtSwitch.S reads and writes.
static_assert(offsetof(KRT_Coroutine, stack_end) == KRT_CO_STACK_END, "stack_end");
static_assert(offsetof(KRT_Coroutine, next) == KRT_CO_NEXT, "next");
static_assert(offsetof(KRT_Coroutine, impl) + IMPL_INITIAL_SP * sizeof(void *) ==
                  KRT_CO_INITIAL_SP,
              "initial frame");
static_assert(offsetof(KRT_Coroutine, impl) + IMPL_STACK_CHECK * sizeof(void *) ==
                  KRT_CO_STACK_CHECK,
              "check word");

inline uintptr_t align_up(uintptr_t a) { return (a + 15) & ~uintptr_t(15); }
inline uintptr_t align_down(uintptr_t a) { return a & ~uintptr_t(15); }

#if KRT_ASAN
// The sanitizer must be told which stack runs, or it keeps stale poison on
// coroutine stacks that raises have unwound.
KRT_Coroutine *switching_from = nullptr;

void finish_switch(void *fake_stack) {
  const void *bottom;
  size_t size;
  __sanitizer_finish_switch_fiber(fake_stack, &bottom, &size);
  if (switching_from != nullptr && switching_from->impl[IMPL_STACK_BOTTOM] == nullptr) {
    switching_from->impl[IMPL_STACK_BOTTOM] = const_cast<void *>(bottom);
    switching_from->impl[IMPL_STACK_SIZE] = reinterpret_cast<void *>(size);
  }
}

// The switch of the transfer under the sanitizer; without it krtSwitch.S
// does all of the transfer, the same way.
void switch_to(KRT_Coroutine *from, KRT_Coroutine *to) {
  // A coroutine that has not run yet has no stack end: it starts at the
  // initial frame its creation laid out.
  void *resume = to->stack_end != nullptr ? to->stack_end : to->impl[IMPL_INITIAL_SP];
  krt::make_current(to);
  void *fake_stack = nullptr;
  switching_from = from;
  __sanitizer_start_switch_fiber(&fake_stack, to->impl[IMPL_STACK_BOTTOM],
                                 reinterpret_cast<size_t>(to->impl[IMPL_STACK_SIZE]));
  __krt_switch_stack(from, resume);
  finish_switch(fake_stack);
}
#endif

// Whether the coroutine uses memory between start and end: a coroutine made
// here uses its stack and its record (a workspace used again, perhaps with
// another size), a start-up's own record only itself.
bool uses(const KRT_Coroutine *co, uintptr_t start, uintptr_t end) {
  const uintptr_t record = reinterpret_cast<uintptr_t>(co);
  const uintptr_t low = co->impl[IMPL_INITIAL_SP] != nullptr
                            ? reinterpret_cast<uintptr_t>(co->impl[IMPL_STACK_BOTTOM])
                            : record;
  return low < end && record + sizeof *co > start;
}

// Removes from the ring every coroutine that uses a workspace used again.
// The ring is the running coroutine's: a program whose start-up made a
// record of its own current has no other.
void unlink_from_ring(KRT_Coroutine *running, uintptr_t start, uintptr_t end) {
  KRT_Coroutine *p = running;
  do {
    KRT_Coroutine *n = p->next;
    if (n != running && uses(n, start, end)) {
      p->next = n->next;
      krt::release_guard_of(n);
    } else {
      p = n;
    }
  } while (p != nullptr && p != running);
}

// First code of every new coroutine, entered by the switch's return.
void coroutine_entry() {
#if KRT_ASAN
  finish_switch(nullptr);
#endif
  Coroutine_start();
}

}  // namespace

// A stack guarded by a protected page has the page just below its bottom,
// one guarded by a check word the word (krtGuards.cpp).
uintptr_t krt::checked::workspace_end(const void *p) {
  constexpr uintptr_t PAGE = 4096;
  KRT_Coroutine *running = KRT_GetCurrent();
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  for (KRT_Coroutine *co = running; co != nullptr;) {
    if (co->impl[IMPL_INITIAL_SP] != nullptr) {
      const uintptr_t bottom = reinterpret_cast<uintptr_t>(co->impl[IMPL_STACK_BOTTOM]);
      const uintptr_t low = bottom - (co->impl[IMPL_STACK_CHECK] == nullptr ? PAGE : 16);
      const uintptr_t end = reinterpret_cast<uintptr_t>(co) + sizeof *co;
      if (a >= low && a < end) return end;
    }
    co = co->next;
    if (co == running) break;
  }
  return 0;
}

extern "C" {

void COROUTINES_BEGIN(void) {}

COROUTINES_COROUTINE COROUTINES_CURRENT(void) { return KRT_GetCurrent(); }

void COROUTINES_NEWCOROUTINE(KRT_PROC body, void *workspace, uint32_t size,
                             COROUTINES_COROUTINE *coroutine, int16_t protection) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(workspace);
  const uintptr_t end = start + size;
  const uintptr_t stack_low = align_up(start);
  const uintptr_t record = align_down(end - sizeof(KRT_Coroutine));
  if (workspace == nullptr || body == nullptr || end < start || size < sizeof(KRT_Coroutine) ||
      record < stack_low || record - stack_low < COROUTINES_MIN_STACK)
    KRT_TRAP_F(KRT_TRAP_coException);
  KRT_Coroutine *running = KRT_GetCurrent();  // no ring without one
  if (running == nullptr || uses(running, start, end)) KRT_TRAP_F(KRT_TRAP_coException);
  if (krt::checked::on) krt::checked::check_workspace(workspace, size);
  unlink_from_ring(running, start, end);
  krt::release_guards(start, end);
  KRT_Coroutine *co = reinterpret_cast<KRT_Coroutine *>(record);
  memset(co, 0, sizeof *co);
  uint32_t *check_word;
  const uintptr_t low = krt::guard_coroutine_stack(co, stack_low, record, &check_word);

  // The initial frame ends on a 16-byte boundary, so that the entry starts
  // with the stack aligned as a call leaves it. Its registers are all zero:
  // the frame-pointer chain ends here.
  const uintptr_t top = record;
  auto *frame = reinterpret_cast<KRT_InitialFrame *>(top - 16 - sizeof(KRT_InitialFrame));
  *frame = KRT_InitialFrame{};
  frame->switched.return_address = reinterpret_cast<uint32_t>(&coroutine_entry);

  co->protection = protection;
  co->stack_base = reinterpret_cast<void *>(top);
  co->stack_end = nullptr;
  co->body = body;
  co->impl[IMPL_INITIAL_SP] = frame;
  co->impl[IMPL_STACK_BOTTOM] = reinterpret_cast<void *>(low);
  co->impl[IMPL_STACK_SIZE] = reinterpret_cast<void *>(top - low);
  co->impl[IMPL_STACK_CHECK] = check_word;
  co->next = running->next;
  running->next = co;
  *coroutine = co;
}

#if KRT_ASAN
// krtSwitch.S has the transfer of the other builds, with the same checks in
// the same order.
void COROUTINES_TRANSFER(COROUTINES_COROUTINE *from, COROUTINES_COROUTINE to) {
  KRT_Coroutine *current = krt::current;
  if (to == nullptr) KRT_TRAP_F(KRT_TRAP_coException);
  if (krt::stack_overrun(current)) __krt_stack_overrun();
  *from = current;
  if (to == current) return;
  switch_to(current, to);
}
#else
void __krt_transfer_refused(void) { KRT_TRAP_F(KRT_TRAP_coException); }
#endif

void __krt_stack_overrun(void) {
  KRT_Coroutine *co = krt::current;
  *static_cast<uint32_t *>(co->impl[IMPL_STACK_CHECK]) = KRT_STACK_CHECK_WORD;
  KRT_TRAP_F(KRT_TRAP_stackOverflow);
}

}  // extern "C"
