// The stack profile: beside the execution profile's counts per procedure,
// every tick of the profiling clock counts the running coroutine's whole
// procedure history, and at program end the distinct stacks are written in
// the folded form that flame-graph tools read, one line a stack:
//   coroutine 1;Main;Outer;Inner 42
// The root frame names the coroutine the stack ran on: "collector" for the
// collector's, which also runs the finalisers, and the others numbered in
// the order in which the profile first counted a tick on them; then come
// the history's names, outermost first, as generated code passed them.
//
// The ticks arrive in a signal handler: counting works on fixed static
// tables, allocates nothing and calls nothing but KRT_GetCurrent. Stacks are told apart by the
// name pointers of their frames (every procedure passes its own), so the
// handler never reads a name's text.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "krtSupport.h"
#include "krt_rts.h"
#include "xrThreads.h"

namespace {

// Bounds, documented with the variable: the distinct stacks kept, and the
// frames kept of each (the coroutine's root frame not counted). A deeper
// history keeps its outermost MAX_FRAMES and ends in a frame [truncated].
// Ticks of a new stack once the table is full go to one overflow count.
enum { MAX_STACKS = 1024, MAX_FRAMES = 64, SLOTS = 2 * MAX_STACKS };
static_assert(MAX_FRAMES <= KRT_HISTORY_SIZE, "every frame kept has a history entry");

struct Stack {
  const KRT_Coroutine *co;         // what it ran on
  uint32_t count;                  // ticks
  uint16_t depth;                  // frames kept
  bool truncated;                  // the history was deeper than MAX_FRAMES
  const char *frames[MAX_FRAMES];  // names, outermost first
};

Stack stacks[MAX_STACKS];  // in the order of their first tick
int used = 0;
// Open addressing: slot holds index + 1 of a stack, 0 when free. Twice as
// many slots as stacks, so that a search always ends at a free slot.
uint16_t slots[SLOTS];
uint32_t other_stacks = 0;  // ticks of stacks that found the table full

FILE *out = nullptr;
char out_path[1024];  // as the variable named it, for the warnings

inline uint32_t mix(uint32_t h, uintptr_t word) { return (h ^ uint32_t(word)) * 16777619u; }

bool same(const Stack &s, const KRT_Coroutine *co, int depth, bool truncated,
          const KRT_HisEntry *history) {
  if (s.co != co || s.depth != depth || s.truncated != truncated) return false;
  for (int i = 0; i < depth; i++)
    if (s.frames[i] != history[i].name) return false;
  return true;
}

void warn(const char *what, int error) {
  fprintf(stderr, "#RTS: %s KRT_PROFILE_STACKS file %s: %s\n", what, out_path, strerror(error));
}

// A frame's name as flame-graph tools can split it: ';' separates frames and
// a line holds one stack, so those characters become '?'. A procedure
// without a name is ???, as in the history.
void put_name(const char *name) {
  if (name == nullptr || *name == '\0') name = "???";
  for (const char *p = name; *p != '\0'; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    putc(c == ';' || c < 0x20 || c == 0x7f ? '?' : c, out);
  }
}

// Numbers the stacks' coroutines: 1 for the first coroutine that ticked,
// then one more for each further one, in the order of the stacks' first
// ticks. The collector's coroutine keeps 0: it has a name.
uint16_t coroutine_of[MAX_STACKS];

void number_coroutines() {
  uint16_t last = 0;
  for (int i = 0; i < used; i++) {
    coroutine_of[i] = 0;
    if (krt::collector != nullptr && stacks[i].co == krt::collector) continue;
    for (int j = 0; j < i && coroutine_of[i] == 0; j++)
      if (stacks[j].co == stacks[i].co) coroutine_of[i] = coroutine_of[j];
    if (coroutine_of[i] == 0) coroutine_of[i] = ++last;
  }
}

}  // namespace

// The file is opened when profiling starts, so that a path that cannot be
// opened is reported once, at once, and the program then runs as it would
// without the variable.
bool krt::open_stack_profile() {
  const char *path = getenv("KRT_PROFILE_STACKS");
  if (path == nullptr || *path == '\0') return false;
  snprintf(out_path, sizeof out_path, "%s", path);
  out = fopen(path, "we");
  if (out == nullptr) {
    warn("cannot open", errno);
    return false;
  }
  return true;
}

// Runs in the signal handler of the profiling clock.
void krt::count_stack() {
  const KRT_Coroutine *co = KRT_GetCurrent();
  int depth = co != nullptr ? co->history_depth : 0;
  if (depth < 0) depth = 0;
  const bool truncated = depth > MAX_FRAMES;
  if (truncated) depth = MAX_FRAMES;
  const KRT_HisEntry *history = co != nullptr ? co->history : nullptr;

  uint32_t h = mix(2166136261u, reinterpret_cast<uintptr_t>(co));
  for (int i = 0; i < depth; i++) h = mix(h, reinterpret_cast<uintptr_t>(history[i].name));
  h = mix(h, truncated);
  uint32_t slot = h % SLOTS;
  while (slots[slot] != 0) {
    Stack &s = stacks[slots[slot] - 1];
    if (same(s, co, depth, truncated, history)) {
      s.count++;
      return;
    }
    slot = (slot + 1) % SLOTS;
  }
  if (used == MAX_STACKS) {
    other_stacks++;
    return;
  }
  Stack &s = stacks[used];
  s.co = co;
  s.count = 1;
  s.depth = uint16_t(depth);
  s.truncated = truncated;
  for (int i = 0; i < depth; i++) s.frames[i] = history[i].name;
  slots[slot] = uint16_t(++used);
}

// Runs at program end, after the clock has stopped.
void krt::write_stack_profile() {
  if (out == nullptr) return;
  number_coroutines();
  for (int i = 0; i < used; i++) {
    const Stack &s = stacks[i];
    if (coroutine_of[i] == 0)
      fputs("collector", out);
    else
      fprintf(out, "coroutine %u", unsigned(coroutine_of[i]));
    for (int f = 0; f < s.depth; f++) {
      putc(';', out);
      put_name(s.frames[f]);
    }
    if (s.truncated) fputs(";[truncated]", out);
    fprintf(out, " %lu\n", static_cast<unsigned long>(s.count));
  }
  if (other_stacks != 0)
    fprintf(out, "[other stacks] %lu\n", static_cast<unsigned long>(other_stacks));
  const bool failed = ferror(out) != 0;
  if (fclose(out) != 0 || failed) warn("cannot write", errno);
  out = nullptr;
}
