// Core run-time services that the library and generated code call:
// control transfer, abnormal end, registration of modules and of program-end
// procedures, array descriptors, trap entries, division, truncation, the
// code-address test and the globals that generated code reads and writes.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include "i386/krtI386.h"
#include "krtSupport.h"
#include "krt_rts.h"
#include "xrMM.h"
#include "xrThreads.h"

extern "C" {

int32_t KRT_hline = 0;
int32_t KRT_argc = 0;
char **KRT_argv = nullptr;
KRT_XSource *KRT_rtsSource = nullptr;
KRT_XSource *KRT_assertSrc = nullptr;
KRT_ModuleDesc *KRT_MODULES = nullptr;

static const uint32_t null_offsets[1] = {KRT_TAG_END};  // an empty pointer-layout script
static KRT_TD null_td = {
    0, "", nullptr, nullptr, 0, 0, {&null_td}, nullptr, null_offsets,
    nullptr, nullptr, nullptr, &null_td, KRT_TD_MAGIC};
KRT_TD *krt_td_null = &null_td;

void KRT_longjmp(jmp_buf buffer, int32_t code) {
  longjmp(buffer, code);
}

// A suspended coroutine's stack is checked on the way: it must not have run
// over its check word. The caller-saved registers do not matter: a coroutine that is not running
// is suspended inside a call. Its callee-saved registers are what may hold
// pointers. The running coroutine's are read here, with the stack pointer; a
// suspended one's are in the frame the switch left at its stack_end.
void KRT_CopyJmpBuf(KRT_Coroutine *co) {
  // The area is not word-aligned in the record: it is filled bytewise.
  if (co == KRT_GetCurrent()) {
    const KRT_RunningRegisters running = krt::read_registers();
    memcpy(co->register_area, &running, sizeof running);
    co->register_length = sizeof running;
  } else if (krt::stack_overrun(co)) {
    krt::report_suspended_overrun(co);  // a collection runs on a coroutine of its own
  } else if (co->stack_end != nullptr) {
    const KRT_SwitchFrame *frame = static_cast<const KRT_SwitchFrame *>(co->stack_end);
    memcpy(co->register_area, &frame->saved, sizeof frame->saved);
    co->register_length = sizeof frame->saved;
  } else {
    co->register_length = 0;  // not started yet: it holds nothing
  }
}

// Every open stream is written out (the program's files, not only standard
// output), but the program-end procedures do not run.
void KRT_ABORT(void) {
  fflush(nullptr);
  _exit(KRT_ABORT_STATUS);
}

// Every module registers with the object heap: its globals become roots of
// the collector and its type descriptors are fixed up.
void KRT_MODULE(KRT_ModuleDesc *desc) { KRT_MODULEXE(desc, 0); }

// Descriptor words after the data pointer: for each dimension i its length,
// and, for every dimension but the last, the byte size of one of its
// elements (a sub-array). Sizes that do not fit 32 bits saturate, so that the
// allocation that follows fails instead of handing out too little storage.
void KRT_InitDesc(uint32_t *desc, uint32_t *size, const uint32_t *lengths, uint32_t dims) {
  uint64_t stride = *size;
  for (uint32_t i = dims; i-- > 0;) {
    desc[1 + 2 * i] = lengths[i];
    if (i + 1 < dims) desc[2 + 2 * i] = stride > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(stride);
    stride *= lengths[i];
    if (stride > 0xFFFFFFFFu) stride = 0x100000000u;
  }
  *size = stride > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(stride);
}

void KRT_TRAP_NIL(void) { KRT_TRAP_F(KRT_TRAP_invalidLocation); }
void KRT_TRAP_INDEX(void) { KRT_TRAP_F(KRT_TRAP_indexException); }
void KRT_TRAP_RANGE(void) { KRT_TRAP_F(KRT_TRAP_rangeException); }
void KRT_TRAP_OVERFL(void) { KRT_TRAP_F(KRT_TRAP_wholeValueException); }

// Whole division rounding toward minus infinity (DIV).
int32_t KRT_DIV_F(int32_t dividend, int32_t divisor) {
  if (divisor == 0) KRT_TRAP_F(KRT_TRAP_wholeDivException);
  if (divisor == -1) {
    if (dividend == INT32_MIN) KRT_TRAP_F(KRT_TRAP_wholeValueException);
    return -dividend;
  }
  int32_t q = dividend / divisor;
  if ((dividend % divisor != 0) && ((dividend < 0) != (divisor < 0))) q--;
  return q;
}

// The stores through volatile round the x87 result to the declared type.
float KRT_DIVR_F(float a, float b) {
  if (b == 0.0f) KRT_TRAP_F(KRT_TRAP_realDivException);
  volatile float q = a / b;
  return q;
}

double KRT_DIVL_F(double a, double b) {
  if (b == 0.0) KRT_TRAP_F(KRT_TRAP_realDivException);
  volatile double q = a / b;
  return q;
}

// Out-of-range values are clamped to the bounds, NaN gives the lower bound:
// the heap-limit arithmetic that uses this must never trap.
uint32_t KRT_TRUNCC(double value, uint32_t low, uint32_t high) {
  if (!(value >= double(low))) return low;
  if (value >= double(high)) return high;
  return uint32_t(value);
}

// Code of the program, from the linker's symbols.
extern char __executable_start[];
extern char etext[];

// A return address is a word pointing into the program's code just after a
// call instruction: call rel32 (E8), or call r/m32 (FF /2) in any of its
// register and memory forms.
uint32_t KRT_IS_CALL(uint32_t word) {
  const uint32_t start = reinterpret_cast<uint32_t>(__executable_start);
  const uint32_t end = reinterpret_cast<uint32_t>(etext);
  if (word < start + 7 || word > end) return 0;
  const uint8_t *p = reinterpret_cast<const uint8_t *>(word);
  if (p[-5] == 0xE8) return word;
  auto ff_call = [&](int length, uint8_t modrm, uint8_t mask) {
    return p[-length] == 0xFF && (p[-length + 1] & mask) == modrm;
  };
  const uint8_t m2 = p[-1];                      // two-byte forms: FF modrm
  if (p[-2] == 0xFF && (m2 & 0x38) == 0x10) {
    const uint8_t mod = m2 >> 6, rm = m2 & 7;
    if (mod == 3 || (mod == 0 && rm != 4 && rm != 5)) return word;
  }
  if (ff_call(3, 0x50, 0xF8) && (p[-2] & 7) != 4) return word;    // disp8
  if (ff_call(3, 0x14, 0xFF) && (p[-1] & 7) != 5) return word;    // [sib]
  if (ff_call(4, 0x54, 0xFF)) return word;                        // [sib+disp8]
  if (ff_call(6, 0x15, 0xFF)) return word;                        // [disp32]
  if (ff_call(6, 0x90, 0xF8) && (p[-5] & 7) != 4) return word;    // [reg+disp32]
  if (ff_call(7, 0x94, 0xFF)) return word;                        // [sib+disp32]
  if (ff_call(7, 0x14, 0xFF) && (p[-5] & 7) == 5) return word;    // [sib disp32]
  return 0;
}

// Program-end procedures: one list for both entries, run last registered
// first. A fixed table: registration happens during module initialisation,
// a bounded number of times, and must not allocate.
enum { MAX_FINAL_PROCS = 1024 };
static KRT_PROC final_procs[MAX_FINAL_PROCS];
static int final_count = 0;

// Runs at exit (a return from main, exit, KRT_doexit), never at KRT_ABORT,
// which leaves with _exit. A procedure may register further ones while it
// runs; they run too. Each runs once: it leaves the list before it is called.
// They run on an empty handler chain: one that raises without catching the
// exception itself ends the program with the unhandled-exception report,
// never back in a frame of the ended program (exit may have been called
// inside a protected block).
static void run_final_procs(void) {
  krt::note_terminating();
  krt::leave_program_frames();
  while (final_count > 0) final_procs[--final_count]();
  fflush(stdout);
}

static void register_final(KRT_PROC proc) {
  krt::hook_program_end();
  if (final_count == MAX_FINAL_PROCS) KRT_TRAP_F(KRT_TRAP_internal);
  final_procs[final_count++] = proc;
}

void KRT_FINALEXE(KRT_PROC proc) { register_final(proc); }
void KRT_FINALLY(KRT_PROC proc) { register_final(proc); }

}  // extern "C"

// Whichever start-up the program used, KRT_Startup or its own, the list is
// handed to atexit once: by KRT_Startup, or else by the first registration.
void krt::hook_program_end() {
  static bool hooked = false;
  if (hooked) return;
  if (atexit(run_final_procs) != 0) KRT_TRAP_F(KRT_TRAP_internal);
  hooked = true;
}

extern "C" {

// Profiling is switched on by the first profiled procedure: a timer of the
// process's CPU time ticks the profile every millisecond, and the profile is
// printed once at program end. The environment variable KRT_PROFILE_STACKS,
// read once here, names a file that receives the whole stacks the ticks
// found, written when the profile is printed (krtStacks.cpp).
static bool profiling = false;
static bool counting_stacks = false;

// Realigns its stack as on_fault does (krtGuards.cpp).
__attribute__((force_align_arg_pointer)) static void profile_tick(int) {
  KRT_Profiler_clock();
  if (counting_stacks) krt::count_stack();
}

// The clock stops before the profile is computed: a tick while the counters
// are read would make the rows disagree with the total (and a signal handler
// amid the printing's floating point is best avoided). Setting the signal to
// be ignored also drops a tick that is already pending.
static void show_profile_at_end(void) {
  const struct itimerval stopped = {{0, 0}, {0, 0}};
  setitimer(ITIMER_PROF, &stopped, nullptr);
  signal(SIGPROF, SIG_IGN);
  KRT_show_profile();
  krt::write_stack_profile();
}

void KRT_Profiler(void) {
  if (profiling) return;
  profiling = true;
  counting_stacks = krt::open_stack_profile();
  register_final(show_profile_at_end);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = profile_tick;
  // On the alternate stack: a tick must not push its frame on a coroutine's
  // stack, which may have no room below the running procedure.
  krt::use_alternate_signal_stack();
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGPROF, &action, nullptr) != 0) return;
  struct itimerval every_ms = {{0, 1000}, {0, 1000}};
  setitimer(ITIMER_PROF, &every_ms, nullptr);
}

}  // extern "C"

// The allocation fast path's hidden name of krt_td_null (xrMM.h).
extern KRT_TD *krt::xrMM::td_null __attribute__((alias("krt_td_null")));
