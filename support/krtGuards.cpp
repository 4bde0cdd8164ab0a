// The guards of the stacks: what keeps a stack that outgrows its room from
// silently overwriting the memory below it.
//
// A coroutine's stack lies in its workspace below its record
// (COROUTINES.cpp), so an overrun never reaches the record first. Where the
// workspace has room, the page at the bottom of the stack is protected: the
// first access past the stack faults there. A smaller workspace gets a check
// word at the bottom of its stack instead, which every transfer checks for
// the coroutine it leaves (trap 22, raised there) and every collection for
// all of them: that finds an overrun after the fact.
//
// The main program's stack ends where the system stops it growing: the
// start of its mapping, or its size limit below the mapping's top. A fault
// just below that end, with the stack pointer near it, is its overflow.
//
// A fault at a guard is reported on the alternate signal stack as trap 22
// that no handler frame catches: the report, the history and the end with
// the failure status. It is never raised into a handler frame: the fault may
// come in the middle of any code, the C library's included, whose state a
// jump out of the signal handler would leave broken. Every other SIGSEGV is
// the program's own and ends as it did before: the handler puts the earlier
// action back and lets the fault happen again.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include "krtGuards.h"
#include "krtSupport.h"
#include "krt_iso.h"
#include "krt_rts.h"
#include "xrThreads.h"

#if defined(__SANITIZE_ADDRESS__)
#define KRT_ASAN 1
#else
#define KRT_ASAN 0
#endif

namespace {

enum : uintptr_t {
  PAGE = 4096,
  // How far below a stack's end a fault still counts as its overflow, and
  // how near that end the stack pointer must be: a frame with large locals
  // moves the stack pointer that far at once.
  REACH = 64 * 1024,
  // The report prints the history with the C library's formatted output.
  ALTERNATE_STACK_SIZE = 64 * 1024,
  // Protected pages at once; a coroutine made when all are in use gets a
  // check word.
  MAX_PAGE_GUARDS = 256,
};

struct PageGuard {
  const KRT_Coroutine *owner;  // NULL: a free entry
  uintptr_t page;              // the protected page, at the bottom of the stack
  uintptr_t top;               // the stack's top: the stack lies between the two
};
PageGuard page_guards[MAX_PAGE_GUARDS];

alignas(16) char alternate_stack[ALTERNATE_STACK_SIZE];
struct sigaction earlier_action;  // SIGSEGV's, before the run-time's handler
uintptr_t main_stack_mark = 0;    // an address on the main program's stack

// The page becomes the program's memory again, as it was: static data or
// storage, readable and writable.
void release(PageGuard &g) {
  mprotect(reinterpret_cast<void *>(g.page), PAGE, PROT_READ | PROT_WRITE);
  g.owner = nullptr;
}

#if KRT_ASAN
// The leak checker reads all static data at exit, workspaces included.
void release_all_guards() {
  for (PageGuard &g : page_guards)
    if (g.owner != nullptr) release(g);
}
#endif

PageGuard *page_guard_at(uintptr_t address) {
  for (PageGuard &g : page_guards)
    if (g.owner != nullptr && address - g.page < PAGE) return &g;
  return nullptr;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The mapping that holds address, from /proc/self/maps, whose lines begin
// "low-high ": read in pieces into a fixed buffer, in a signal handler.
bool find_mapping(uintptr_t address, uintptr_t *low, uintptr_t *high) {
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  enum { LOW, HIGH, REST } field = LOW;
  uintptr_t bounds[2] = {0, 0};
  bool found = false;
  char buffer[512];
  ssize_t n;
  while (!found && (n = read(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n && !found; i++) {
      const char c = buffer[i];
      const int digit = hex_digit(c);
      if (c == '\n') {
        field = LOW;
        bounds[0] = bounds[1] = 0;
      } else if (field != REST && digit >= 0) {
        bounds[field] = bounds[field] * 16 + uintptr_t(digit);
      } else if (field == LOW && c == '-') {
        field = HIGH;
      } else if (field != REST) {
        found = field == HIGH && bounds[0] <= address && address < bounds[1];
        field = REST;
      }
    }
  }
  close(fd);
  *low = bounds[0];
  *high = bounds[1];
  return found;
}

// Whether a fault at address, with the stack pointer at sp, is the main
// program's stack running past its end.
bool at_main_stack_end(uintptr_t address, uintptr_t sp) {
  uintptr_t low, high;
  if (main_stack_mark == 0 || !find_mapping(main_stack_mark, &low, &high)) return false;
  uintptr_t end = low;
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < high && high - limit.rlim_cur < end)
    end = high - limit.rlim_cur;
  return address < end && end - address <= REACH && sp + REACH >= end && sp < end + REACH;
}

// The report of trap 22 in the coroutine whose stack overflowed. Its handler
// frames are dropped first, so that the raise finds none: it prints the
// report and the history and ends the program.
[[noreturn]] void report_overflow(KRT_Coroutine *co) {
  if (co != nullptr) {
    krt::make_current(co);
    co->handler_head = nullptr;
  }
  KRT_TRAP_F(KRT_TRAP_stackOverflow);
}

// The earlier action gets the fault: the instruction faults again once the
// handler returns. A SIGSEGV that was sent, not caused, is sent again.
void pass_on(const siginfo_t *info) {
  sigaction(SIGSEGV, &earlier_action, nullptr);
  if (info->si_code <= 0) raise(SIGSEGV);
}

// Realigns its stack: the i386 emulator aligns a signal frame to 8 bytes
// only, and the code it calls assumes 16.
__attribute__((force_align_arg_pointer)) void on_fault(int, siginfo_t *info, void *context) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  const uintptr_t sp = uintptr_t(static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_ESP]);
  if (info->si_code > 0) {
    if (PageGuard *g = page_guard_at(address)) {
      // Its owner runs, or the stack pointer is in its stack (amid a
      // switch): an overflow. Otherwise the workspace is a stack no longer
      // and the program uses it for something else.
      const bool on_its_stack = sp + REACH >= g->page && sp < g->top;
      if (g->owner == krt::current || on_its_stack)
        report_overflow(const_cast<KRT_Coroutine *>(g->owner));
      release(*g);
      return;
    }
    if (at_main_stack_end(address, sp)) report_overflow(krt::current);
  }
  pass_on(info);
}

}  // namespace

void krt::use_alternate_signal_stack() {
  stack_t now;
  if (sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_DISABLE) == 0) return;
  stack_t ours;
  ours.ss_sp = alternate_stack;
  ours.ss_size = sizeof alternate_stack;
  ours.ss_flags = 0;
  sigaltstack(&ours, nullptr);
}

// Under AddressSanitizer the handler already there is the sanitizer's: the
// run-time's goes in front of it and passes every other fault on.
void krt::guard_stacks() {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  main_stack_mark = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  use_alternate_signal_stack();
  if (sigaction(SIGSEGV, nullptr, &earlier_action) != 0) return;
  if (!KRT_ASAN && earlier_action.sa_handler != SIG_DFL) return;  // the program's own
  struct sigaction action;
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
}

uintptr_t krt::guard_coroutine_stack(const KRT_Coroutine *owner, uintptr_t low, uintptr_t top,
                                     uint32_t **check_word) {
  const uintptr_t page = (low + PAGE - 1) & ~(PAGE - 1);
  if (page >= low && page < top && top - page >= PAGE + COROUTINES_MIN_STACK) {
    for (PageGuard &g : page_guards) {
      if (g.owner != nullptr) continue;
      if (mprotect(reinterpret_cast<void *>(page), PAGE, PROT_NONE) != 0) break;
#if KRT_ASAN
      static bool hooked = false;
      if (!hooked) hooked = atexit(release_all_guards) == 0;
#endif
      g.page = page;
      g.top = top;
      g.owner = owner;
      *check_word = nullptr;
      return page + PAGE;
    }
  }
  uint32_t *word = reinterpret_cast<uint32_t *>(low);
  *word = KRT_STACK_CHECK_WORD;
  *check_word = word;
  return low + 16;  // the stack keeps its alignment
}

void krt::release_guards(uintptr_t low, uintptr_t high) {
  for (PageGuard &g : page_guards)
    if (g.owner != nullptr && g.page < high && g.page + PAGE > low) release(g);
}

void krt::release_guard_of(const KRT_Coroutine *owner) {
  for (PageGuard &g : page_guards)
    if (g.owner == owner) release(g);
}

void krt::report_suspended_overrun(const KRT_Coroutine *co) {
  char line[128];
  const int n = snprintf(line, sizeof line,
                         "\n#RTS: stack overflow: the suspended coroutine at %p has run past the "
                         "bottom of its stack\n",
                         static_cast<const void *>(co));
  KRT_StdOut(line, n < int(sizeof line) ? uint32_t(n) : uint32_t(sizeof line - 1));
  KRT_StdOutFlush();
  KRT_ABORT();
}
