// The collector trace: with KRT_GCTRACE set, one line per collection cycle
// on standard error or appended to a file (format in docs/gctrace.md; scripts
// read it, so fields are only ever added at the end).
//
// The line is built in a small buffer on the collector's stack and written
// with one write(), so it neither allocates nor mixes with the program's own
// buffered output, and a heap that is out of memory can still be traced.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>

#include "xrMM.h"
#include "xrO2MM.h"

namespace krt::xrO2MM::trace {

int fd = -1;

namespace {

uint32_t cycles = 0;     // numbers the lines from 1
uint64_t opened_at = 0;  // when the heap was initialised: time_us counts from here

uint64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// The trace is on but no line is written when the file cannot be opened;
// the warning is one write, whatever the length of the path.
void warn(const char *path, int error) {
  static const char head[] = "#RTS: KRT_GCTRACE: cannot open ";
  static const char sep[] = ": ";
  const char *reason = strerror(error);
  iovec parts[] = {{const_cast<char *>(head), sizeof head - 1},
                   {const_cast<char *>(path), strlen(path)},
                   {const_cast<char *>(sep), sizeof sep - 1},
                   {const_cast<char *>(reason), strlen(reason)},
                   {const_cast<char *>("\n"), 1}};
  ssize_t ignored = writev(STDERR_FILENO, parts, 5);
  (void)ignored;
}

// A line of the trace. The longest possible line (every number at its
// largest) is well under its capacity; anything past it is cut.
struct Line {
  char text[400];
  uint32_t n = 0;

  void put(const char *s) {
    while (*s != '\0' && n < sizeof text) text[n++] = *s++;
  }
  void num(uint64_t v) {
    char digits[20];
    int k = 0;
    do {
      digits[k++] = char('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (k > 0 && n < sizeof text) text[n++] = digits[--k];
  }
  void field(const char *name, uint64_t v) {
    put(" ");
    put(name);
    put("=");
    num(v);
  }
  void from_to(const char *name, uint32_t before, uint32_t after) {
    field(name, before);
    put("->");
    num(after);
  }
};

const char *cause_name(uint8_t cause) {
  switch (cause) {
    case xrMM::BUDGET: return "alloc";
    case xrMM::LIMIT: return "limit";
    case xrMM::LOCAL_HEAP: return "local";
    default: return "explicit";
  }
}

// Blocks of the object heap, on either list of any class; the local heaps'
// blocks are only in KRT_busymem.
uint32_t blocks_held() {
  uint32_t count = 0;
  for (xrMM_Block *lists : {xrMM_f_blocks, xrMM_b_blocks})
    for (int c = 0; c < xrMM_CLASSES; c++)
      for (xrMM_Block *b = lists[c].next; b != &lists[c]; b = b->next) count++;
  return count;
}

uint64_t us(uint64_t ns) { return ns / 1000; }

}  // namespace

void open_from_environment() {
  const char *value = getenv("KRT_GCTRACE");
  if (value == nullptr || value[0] == '\0' || strcmp(value, "0") == 0) return;
  opened_at = now_ns();
  if (strcmp(value, "1") == 0) {
    fd = STDERR_FILENO;
    return;
  }
  fd = open(value, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) warn(value, errno);
}

void Cycle::begin(bool defragmenting) {
  start = last = now_ns();
  for (uint64_t &part : ns) part = 0;
  used = KRT_usedmem;
  objects = KRT_objects;
  finalised = 0;
  cause = xrMM::cause;
  defrag = defragmenting;
}

void Cycle::lap(Phase phase) {
  const uint64_t t = now_ns();
  ns[phase] += t - last;
  last = t;
}

// Written after the cycle's last step, so that the counters are the ones
// the program finds when it continues.
void Cycle::end() {
  const uint64_t pause = now_ns() - start;
  Line line;
  line.put("gc");
  line.put(" ");
  line.num(++cycles);
  line.put(" cause=");
  line.put(cause_name(cause));
  line.put(defrag ? " defrag=yes" : " defrag=no");
  line.field("time_us", us(start - opened_at));
  line.from_to("heap", used, KRT_usedmem);
  line.from_to("objects", objects, KRT_objects);
  // Objects that finalisers allocate during the cycle are subtracted.
  line.put(" freed=");
  if (KRT_objects > objects) {
    line.put("-");
    line.num(KRT_objects - objects);
  } else {
    line.num(objects - KRT_objects);
  }
  line.field("blocks", blocks_held());
  line.field("busy", KRT_busymem);
  line.field("finalised", finalised);
  line.field("pause_us", us(pause));
  line.field("mark_us", us(ns[MARK]));
  line.field("sweep_us", us(ns[SWEEP]));
  line.field("finalise_us", us(ns[FINALISE]));
  line.field("compact_us", us(ns[COMPACT]));
  line.field("limit", KRT_maxmem);
  line.put("\n");
  ssize_t ignored = write(fd, line.text, line.n);
  (void)ignored;
}

}  // namespace krt::xrO2MM::trace
