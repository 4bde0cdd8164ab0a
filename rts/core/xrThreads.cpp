// The running coroutine. Every per-execution service starts from it.
#include "xrThreads.h"

#include "krtGuards.h"
#include "xrChecked.h"

// The debugger's commands ride along in a section of this object, which
// every program links: gdb runs them when it loads the program, where its
// auto-load safe path allows. They find the running coroutine through
// `current` below. The section is not loaded at run time, and stripping a
// program's debugging information removes it.
__asm__(".pushsection .debug_gdb_scripts, \"MS\", @progbits, 1\n"
#include "krt_gdb_section.inc"
        ".popsection\n");

KRT_Coroutine *krt::current = nullptr;
KRT_Coroutine *krt::collector = nullptr;

// The checked mode is known before main, whichever start-up the program has.
__attribute__((constructor)) static void read_checked_setting() { krt::checked::read_setting(); }

using krt::current;

extern "C" {

// Every start-up begins here, so the stacks' guards are set up here.
int32_t KRT_InitThreads(void) {
  krt::guard_stacks();
  current = nullptr;
  return 0;
}

void KRT_SetCurrent(KRT_Coroutine *co) { krt::make_current(co); }

KRT_Coroutine *KRT_GetCurrent(void) { return current; }

// Copies every coroutine's registers into its record, the running one first,
// so that the collector can scan them.
void KRT_PrepareToGC(void) {
  KRT_Coroutine *co = current;
  if (co == nullptr) return;
  do {
    KRT_CopyJmpBuf(co);
    co = co->next;
  } while (co != nullptr && co != current);
}

void KRT_FreeAfterGC(void) {}

}  // extern "C"

// The line ends the output like the unhandled-exception report does, after
// an empty line; the status is the abnormal end's.
void krt::startup_missing(const char *what) {
  static const char head[] = "\n#RTS: the program's start-up has not run: ";
  KRT_StdOut(head, sizeof head - 1);
  KRT_StdOutS(what, 0);
  KRT_StdOutN();
  KRT_StdOutFlush();
  KRT_ABORT();
}
