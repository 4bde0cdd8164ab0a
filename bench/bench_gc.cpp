// The binary-trees collector workload on the object heap, against the
// conservative collector (GC_MALLOC) and against malloc/free, each in a child
// process of its own so that each measures its own peak resident memory.
//
// The workload: build a stretch tree of depth maxDepth + 1 and drop it; keep
// a long-lived tree of depth 16 and an array of 500,000 LONGREAL alive; then
// for depth d = minDepth, minDepth + 2, ..., maxDepth build
// 2 * 2^(maxDepth - d + minDepth) trees top-down (Populate) and as many
// bottom-up (MakeTree), dropping each one; finally check that the long-lived
// tree and the array are intact. With malloc the dropped trees are freed
// explicitly.
//
// The program, written the way generated code is, keeps the long-lived tree
// and the array in module globals (the roots of the collector); trees under
// construction live only in locals, found by the conservative stack scan.
// Every collection is timed by a wrapper around xrMM_COLLECTOR; the longest
// one is compared with the longest collection of the other collector during
// the workload, and with explicit collections of the long-lived data alone
// (the tree and the array, built in a fresh process of their own so that no
// dead tree of the workload lingers in a stack slot).
//
// Times are CPU times of the child. Every child runs pinned to one processor
// (the first this program may use), the other collector with one marker.
// The children run `repetitions` times, one of each kind per round, in an
// order that rotates from round to round; each figure is the least of its
// repetitions, and the table says how far apart they were.
//
//   bench_gc [maxDepth [repetitions]]
//                             runs the children and prints the tables
//   bench_gc --child IMPL D   one run of the workload (krt, boehm or malloc)
//   bench_gc --trees IMPL D   one run of the checked trees (below) instead
//   bench_gc --curve [D [repetitions [budgets [divisors]]]]
//                             the space-time curve: both workloads at depth D
//                             (14 by default), ours at every heap budget of the
//                             comma-separated list in MiB (KRT_GCBENCH_THRESHOLD;
//                             4,8,16,32,48,64,128 by default), the other collector
//                             at every free-space divisor (GC_FREE_SPACE_DIVISOR;
//                             1,2,3,4,6,10); each point the least CPU time (user +
//                             system) and the least peak RSS of the child's
//                             repetitions (3 by default), taken from its usage
//                             at exit; the points go to DIR/curve-bench_gc.tsv
//   bench_gc --pause IMPL [N] N explicit collections of the long-lived data (krt, boehm;
//                             5 by default); scripts/gc-instructions.sh counts the
//                             instructions of these collections
//   bench_gc --garbage IMPL C [N]
//                             the long-lived data, one collection, then N dead
//                             nodes (ours: as many as the budget left pays for,
//                             so that no collection starts), then C (0 or 1)
//                             explicit collections; prints N and the objects the
//                             collection reclaimed. The other collector allocates
//                             its N with collection disabled. The difference of
//                             C = 1 and C = 0 is one collection of a heap that is
//                             mostly garbage, as the workload meets it
//                             (scripts/gc-instructions.sh)
//   KRT_GCBENCH_TRACE=1       the krt child reports every collection on stderr
//   KRT_GCBENCH_THRESHOLD=MiB, KRT_GCBENCH_FLOATING=0|1
//                             the krt child runs with these settings instead
//   KRT_BENCH_RESULTS=DIR     the summary's rows go to DIR/bench_gc.tsv
//
// The checked trees, the curve's second workload: a stretch tree of depth
// maxDepth + 1, then a long-lived tree of depth maxDepth, then for d =
// minDepth, minDepth + 2, ..., maxDepth 2^(maxDepth - d + minDepth) trees
// built bottom-up, each walked to count its nodes and dropped. Unlike the
// workload above, the long-lived data grows with the depth and every tree is
// read once after it is built.
#include <gc.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench_boehm.h"
#include "bench_results.h"
#include "krt_rts.h"

namespace {

constexpr int MIN_DEPTH = 4;
// The full size is 20; `make bench` runs a smaller one to stay within its
// time budget.
constexpr int DEFAULT_MAX_DEPTH = 18;
constexpr int LONG_LIVED_DEPTH = 16;
constexpr uint32_t ARRAY_SIZE = 500000;
constexpr int EXPLICIT_COLLECTIONS = 5;

// CPU time of this process: the children are single-threaded (the other
// collector has one marker), and a busy machine does not lengthen it.
double now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Peak and current resident memory of this process, in KiB.
long status_kib(const char *field) {
  FILE *f = fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long value = -1;
  const size_t n = strlen(field);
  while (fgets(line, sizeof line, f) != nullptr)
    if (strncmp(line, field, n) == 0 && line[n] == ':') value = atol(line + n + 1);
  fclose(f);
  return value;
}

// ---- The program's type, as the compiler lays it out ----
struct Node {
  Node *left, *right;
  int32_t i, j;
};

int tree_size(int depth) { return (1 << (depth + 1)) - 1; }

int count_nodes(const Node *n) {
  return n == nullptr ? 0 : 1 + count_nodes(n->left) + count_nodes(n->right);
}

// ---- The three heaps: how a node and the array are had, and what dropping
// a tree means.

const uint32_t Node_offs[] = {0 + 4, 4 + 4, 1};
KRT_TD Node_td;
// Module globals: the long-lived tree and the array (its descriptor). The
// globals script names them as one array of pointers: TAG_ARR, last, first,
// TAG_END; the addresses are filled in before the module registers.
void *globals[2];
uint32_t GCBench_offs[] = {2, 0, 0, 1};
KRT_ModuleDesc GCBench_desc = {nullptr, nullptr, "GCBench", GCBench_offs, nullptr, nullptr, &Node_td};

struct KrtHeap {
  static void new_node(Node **p) { KRT_NEW(&Node_td, reinterpret_cast<void **>(p), sizeof(Node), 0); }
  static double *new_array(uint32_t n) {
    KRT_NEW_OPEN(krt_td_null, &globals[1], sizeof(double), &n, 1, 0);
    return *static_cast<double **>(globals[1]);
  }
  static void drop(Node *) {}
  static Node *&long_lived() { return *reinterpret_cast<Node **>(&globals[0]); }
  static void hold_collections(bool) {}
};

Node *boehm_long_lived;
double *boehm_array;

struct BoehmHeap {
  static void new_node(Node **p) { *p = static_cast<Node *>(GC_MALLOC(sizeof(Node))); }
  static double *new_array(uint32_t n) {
    boehm_array = static_cast<double *>(GC_MALLOC_ATOMIC(n * sizeof(double)));
    return boehm_array;
  }
  static void drop(Node *) {}
  static Node *&long_lived() { return boehm_long_lived; }
  static void hold_collections(bool hold) {
    if (hold) GC_disable();
    else GC_enable();
  }
};

Node *malloc_long_lived;
double *malloc_array;

struct MallocHeap {
  static void new_node(Node **p) {
    Node *n = static_cast<Node *>(malloc(sizeof(Node)));
    if (n == nullptr) abort();
    n->left = n->right = nullptr;
    *p = n;
  }
  static double *new_array(uint32_t n) {
    malloc_array = static_cast<double *>(calloc(n, sizeof(double)));
    return malloc_array;
  }
  static void drop(Node *n) {
    if (n == nullptr) return;
    drop(n->left);
    drop(n->right);
    free(n);
  }
  static Node *&long_lived() { return malloc_long_lived; }
};

// ---- The workload ----

// Top-down: the children of the node first, then their subtrees.
template <class H>
void Populate(int depth, Node *node) {
  if (depth <= 0) return;
  depth--;
  H::new_node(&node->left);
  H::new_node(&node->right);
  Populate<H>(depth, node->left);
  Populate<H>(depth, node->right);
}

// Bottom-up: the subtrees first, then the node that joins them.
template <class H>
Node *MakeTree(int depth) {
  Node *node;
  if (depth <= 0) {
    H::new_node(&node);
    return node;
  }
  Node *left = MakeTree<H>(depth - 1);
  Node *right = MakeTree<H>(depth - 1);
  H::new_node(&node);
  node->left = left;
  node->right = right;
  return node;
}

template <class H>
void TimeConstruction(int depth, int max_depth) {
  const long iterations = 2L * (1L << (max_depth - depth + MIN_DEPTH));
  for (long i = 0; i < iterations; i++) {
    Node *temp;
    H::new_node(&temp);
    Populate<H>(depth, temp);
    H::drop(temp);
  }
  for (long i = 0; i < iterations; i++) {
    Node *temp = MakeTree<H>(depth);
    H::drop(temp);
  }
}

// The long-lived tree and array, held by the globals.
template <class H>
double *build_long_lived() {
  H::new_node(&H::long_lived());
  Populate<H>(LONG_LIVED_DEPTH, H::long_lived());
  double *array = H::new_array(ARRAY_SIZE);
  for (uint32_t i = 1; i < ARRAY_SIZE; i++) array[i] = 1.0 / i;
  return array;
}

template <class H>
bool long_lived_intact(const double *array) {
  if (count_nodes(H::long_lived()) != tree_size(LONG_LIVED_DEPTH)) return false;
  for (uint32_t i = 1; i < ARRAY_SIZE; i++) {
    volatile double expected = 1.0 / i;  // rounded to LONGREAL as the stored value was
    if (array[i] != expected) return false;
  }
  return true;
}

// The whole workload; false when the long-lived data did not survive.
template <class H>
bool workload(int max_depth) {
  H::drop(MakeTree<H>(max_depth + 1));  // stretch the heap
  double *array = build_long_lived<H>();
  for (int d = MIN_DEPTH; d <= max_depth; d += 2) TimeConstruction<H>(d, max_depth);
  return long_lived_intact<H>(array);
}

// The checked trees; false when a tree lost a node.
template <class H>
bool checked_trees(int max_depth) {
  Node *stretch = MakeTree<H>(max_depth + 1);
  bool ok = count_nodes(stretch) == tree_size(max_depth + 1);
  H::drop(stretch);
  H::long_lived() = MakeTree<H>(max_depth);
  for (int d = MIN_DEPTH; d <= max_depth; d += 2) {
    const long iterations = 1L << (max_depth - d + MIN_DEPTH);
    for (long i = 0; i < iterations; i++) {
      Node *temp = MakeTree<H>(d);
      ok = ok && count_nodes(temp) == tree_size(d);
      H::drop(temp);
    }
  }
  return ok && count_nodes(H::long_lived()) == tree_size(max_depth);
}

// ---- Timing the collections ----

struct Pauses {
  long count = 0;
  double total = 0, longest = 0;
  void add(double seconds) {
    count++;
    total += seconds;
    longest = std::max(longest, seconds);
  }
};
Pauses pauses;

KRT_PROC krt_collector = nullptr;
bool trace = false;

void timed_collector() {
  const uint32_t busy_before = KRT_busymem;
  const double t0 = now();
  krt_collector();
  const double t = now() - t0;
  pauses.add(t);
  if (trace)
    fprintf(stderr, "gc %ld: %.3f ms, busy %u -> %u KiB, live %u KiB, limit %u KiB, budget %u KiB\n",
            pauses.count, t * 1e3, busy_before >> 10, KRT_busymem >> 10, KRT_usedmem >> 10,
            KRT_maxmem >> 10, xrMM_GCTHRESCNT >> 10);
}

double boehm_started = 0;

void boehm_event(GC_EventType event) {
  if (event == GC_EVENT_START) boehm_started = now();
  else if (event == GC_EVENT_END) pauses.add(now() - boehm_started);
}

void setup_krt() {
  Node_td.size = sizeof(Node);
  Node_td.name = "Node";
  Node_td.base[0] = &Node_td;
  Node_td.offsets = Node_offs;
  Node_td.actual = &Node_td;
  Node_td.magic = KRT_TD_MAGIC;
  GCBench_offs[1] = reinterpret_cast<uint32_t>(&globals[1]);
  GCBench_offs[2] = reinterpret_cast<uint32_t>(&globals[0]);
  KRT_MODULE(&GCBench_desc);
  krt_collector = xrMM_COLLECTOR;
  xrMM_COLLECTOR = timed_collector;
  trace = getenv("KRT_GCBENCH_TRACE") != nullptr;
  // Experiments with the settings: the threshold in MiB, the floating limit
  // on (1) or off (0).
  if (const char *t = getenv("KRT_GCBENCH_THRESHOLD"))
    KRT_threshold = xrMM_GCTHRESCNT = strcmp(t, "max") == 0 ? 0xFFFFFFFFu : uint32_t(atoi(t)) << 20;
  if (const char *f = getenv("KRT_GCBENCH_FLOATING")) xrMM_FloatingHeaplimit = KRT_BOOLEAN(atoi(f) != 0);
  if (const char *m = getenv("KRT_GCBENCH_MAXMEM")) KRT_maxmem = uint32_t(atoi(m)) << 20;
}

void setup_boehm() {
  bench::boehm_start();
  GC_set_on_collection_event(boehm_event);
}

// ---- The children ----

// One run of a workload: time, peak memory, collections.
template <class H>
int run_workload(bool (*work)(int), int max_depth) {
  const long base_kib = status_kib("VmRSS");
  const double t0 = now();
  const bool ok = work(max_depth);
  const double seconds = now() - t0;
  printf("%.6f %ld %ld %ld %.6f %.6f %d\n", seconds, status_kib("VmHWM"), base_kib, pauses.count,
         pauses.total, pauses.longest, ok ? 1 : 0);
  return 0;
}

// The longest of a few explicit collections when only the long-lived data
// is alive, after one that clears what building it left; and the bytes in
// use after them (ours only).
template <class H, typename F>
int run_pauses(F collect, int collections) {
  double *array = build_long_lived<H>();
  collect();
  double longest = 0;
  for (int i = 0; i < collections; i++) {
    const double t0 = now();
    collect();
    longest = std::max(longest, now() - t0);
  }
  const bool ok = long_lived_intact<H>(array);
  printf("%.6f %ld %d\n", longest, long(KRT_usedmem >> 10), ok ? 1 : 0);
  return 0;
}

// `count` dropped nodes, each dead as soon as the next one is made.
template <class H>
__attribute__((noinline)) void drop_nodes(long count) {
  for (long i = 0; i < count; i++) {
    Node *temp;
    H::new_node(&temp);
    H::drop(temp);
  }
}

// The long-lived data, one collection that clears what building it left,
// `count` dead nodes (ours: count < 0 means as many as the budget still
// pays for), then `collections` collections.
template <class H, typename F>
int run_garbage(F collect, int collections, long count) {
  double *array = build_long_lived<H>();
  collect();
  if (count < 0) count = long(xrMM_GCTHRESCNT / (sizeof(KRT_ObjHeader) + sizeof(Node)));
  // The other collector would collect on its own while they are made.
  H::hold_collections(true);
  drop_nodes<H>(count);
  H::hold_collections(false);
  const uint32_t before = KRT_objects;
  for (int i = 0; i < collections; i++) collect();
  const bool ok = long_lived_intact<H>(array);
  printf("%ld %ld %d\n", count, long(before - KRT_objects), ok ? 1 : 0);
  return 0;
}

// `n` is the workload's depth, or the number of explicit collections;
// `count` the dead nodes of --garbage.
int run_child(const char *mode, const std::string &impl, int n, long count) {
  if (strcmp(mode, "--garbage") == 0) {
    if (impl == "krt") {
      setup_krt();
      return run_garbage<KrtHeap>([] { xrMM_COLLECTOR(); }, n, count);
    }
    if (impl == "boehm" && count >= 0) {
      setup_boehm();
      return run_garbage<BoehmHeap>([] { GC_gcollect(); }, n, count);
    }
    return 1;
  }
  const bool trees = strcmp(mode, "--trees") == 0;
  const bool work = trees || strcmp(mode, "--child") == 0;
  const int max_depth = n, collections = n;
  if (impl == "krt") {
    setup_krt();
    if (!work) return run_pauses<KrtHeap>([] { xrMM_COLLECTOR(); }, collections);
    return run_workload<KrtHeap>(trees ? checked_trees<KrtHeap> : workload<KrtHeap>, max_depth);
  }
  if (impl == "boehm") {
    setup_boehm();
    if (!work) return run_pauses<BoehmHeap>([] { GC_gcollect(); }, collections);
    return run_workload<BoehmHeap>(trees ? checked_trees<BoehmHeap> : workload<BoehmHeap>, max_depth);
  }
  if (impl == "malloc" && work)
    return run_workload<MallocHeap>(trees ? checked_trees<MallocHeap> : workload<MallocHeap>, max_depth);
  return 1;
}

// ---- The parent ----

// Runs this program with the arguments and returns what it printed, and
// the child's resource usage when asked for.
bool spawn(std::initializer_list<const char *> args, std::string &out, rusage *usage = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    char *argv[8];
    int n = 0;
    argv[n++] = const_cast<char *>("bench_gc");
    for (const char *a : args) argv[n++] = const_cast<char *>(a);
    argv[n] = nullptr;
    execv("/proc/self/exe", argv);
    _exit(127);
  }
  close(fds[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  rusage ignored;
  wait4(pid, &status, 0, usage != nullptr ? usage : &ignored);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Run {
  double seconds = 0, gc_seconds = 0, longest = 0;
  long peak_kib = 0, base_kib = 0, collections = 0;
  bool ok = false;
};

bool run_workload_child(const char *impl, int max_depth, Run &r) {
  char depth[16];
  snprintf(depth, sizeof depth, "%d", max_depth);
  std::string out;
  int ok = 0;
  if (!spawn({"--child", impl, depth}, out) ||
      sscanf(out.c_str(), "%lf %ld %ld %ld %lf %lf %d", &r.seconds, &r.peak_kib, &r.base_kib,
             &r.collections, &r.gc_seconds, &r.longest, &ok) != 7)
    return false;
  r.ok = ok != 0;
  return true;
}

bool run_pause_child(const char *impl, double &longest, long &live_kib) {
  std::string out;
  int ok = 0;
  return spawn({"--pause", impl}, out) && sscanf(out.c_str(), "%lf %ld %d", &longest, &live_kib, &ok) == 3 &&
         ok != 0;
}

// Pins this process, and so every child it starts, to the first processor
// it may run on; returns that processor, or -1.
int pin_to_one_processor() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
    if (CPU_ISSET(cpu, &set)) {
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
    }
  return -1;
}

// Pins this process and so its children; says where they run.
std::string pin_children() {
  const int cpu = pin_to_one_processor();
  return cpu >= 0 ? "pinned to processor " + std::to_string(cpu) : "not pinned (sched_setaffinity failed)";
}

// The repetitions of one heap's workload.
struct Series {
  bench::Sample seconds, peak_kib, gc_seconds, longest;
  long base_kib = 0, fewest = 0, most = 0;  // collections
  bool ok = true;

  void add(const Run &r) {
    if (seconds.empty() || r.collections < fewest) fewest = r.collections;
    if (seconds.empty() || r.collections > most) most = r.collections;
    seconds.add(r.seconds);
    peak_kib.add(double(r.peak_kib));
    gc_seconds.add(r.gc_seconds);
    longest.add(r.longest);
    base_kib = r.base_kib;
    ok = ok && r.ok;
  }
  std::string collections() const {
    char text[48];
    if (fewest == most) snprintf(text, sizeof text, "%ld", fewest);
    else snprintf(text, sizeof text, "%ld-%ld", fewest, most);
    return text;
  }
};

// ---- The space-time curve ----

constexpr int CURVE_DEPTH = 14;
constexpr int CURVE_REPETITIONS = 3;
constexpr const char *CURVE_BUDGETS = "4,8,16,32,48,64,128";
constexpr const char *CURVE_DIVISORS = "1,2,3,4,6,10";

// The workloads of the curve: its name and the child's mode.
struct CurveWorkload {
  const char *name, *mode;
};
constexpr CurveWorkload curve_workloads[] = {{"gcbench", "--child"}, {"checked-trees", "--trees"}};

// One point: a workload, a heap, the setting it runs with.
struct CurvePoint {
  const CurveWorkload *workload;
  bool ours;
  int setting;
  bench::Sample cpu_s, peak_kib;
  bool ok = true;

  std::string label() const {
    char text[32];
    snprintf(text, sizeof text, ours ? "%d MiB" : "divisor %d", setting);
    return text;
  }
};

// "4,8,16" into its numbers, each 1..limit; false when it is not such a list.
bool parse_settings(const char *text, int limit, std::vector<int> &settings) {
  for (const char *p = text;;) {
    char *end;
    const long v = strtol(p, &end, 10);
    if (end == p || v < 1 || v > limit) return false;
    settings.push_back(int(v));
    if (*end == '\0') return true;
    if (*end != ',') return false;
    p = end + 1;
  }
}

// Runs the point's child once, with its setting in the environment it
// inherits; adds its CPU time and peak RSS at exit.
bool run_curve_child(CurvePoint &point, int depth) {
  const char *variable = point.ours ? "KRT_GCBENCH_THRESHOLD" : "GC_FREE_SPACE_DIVISOR";
  char value[16], depth_text[16];
  snprintf(value, sizeof value, "%d", point.setting);
  snprintf(depth_text, sizeof depth_text, "%d", depth);
  setenv(variable, value, 1);
  rusage usage;
  std::string out;
  const bool ran = spawn({point.workload->mode, point.ours ? "krt" : "boehm", depth_text}, out, &usage);
  unsetenv(variable);
  double seconds, gc_seconds, longest;
  long peak, base, collections;
  int ok = 0;
  if (!ran || sscanf(out.c_str(), "%lf %ld %ld %ld %lf %lf %d", &seconds, &peak, &base, &collections, &gc_seconds,
                     &longest, &ok) != 7 || ok == 0)
    return false;
  point.cpu_s.add(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6);
  point.peak_kib.add(double(usage.ru_maxrss));
  return true;
}

int run_curve(int argc, char **argv) {
  const int depth = argc > 2 ? atoi(argv[2]) : CURVE_DEPTH;
  const int repetitions = argc > 3 ? atoi(argv[3]) : CURVE_REPETITIONS;
  std::vector<int> budgets, divisors;
  if (depth < MIN_DEPTH || depth > 24 || repetitions < 1 || repetitions > 100 ||
      !parse_settings(argc > 4 ? argv[4] : CURVE_BUDGETS, 4095, budgets) ||
      !parse_settings(argc > 5 ? argv[5] : CURVE_DIVISORS, 1000, divisors)) {
    fprintf(stderr, "usage: bench_gc --curve [depth %d..24 [repetitions 1..100 [MiB,MiB,... [divisor,...]]]]\n",
            MIN_DEPTH);
    return 1;
  }
  const std::string where = pin_children();
  bench::boehm_start();
  const std::string peer = bench::boehm_peer();
  std::vector<CurvePoint> points;
  for (const CurveWorkload &w : curve_workloads) {
    for (int b : budgets) points.push_back({&w, true, b, {}, {}});
    for (int d : divisors) points.push_back({&w, false, d, {}, {}});
  }
  printf("Space-time curve: gcbench (the workload above) and checked-trees, depth %d; ours at every\n"
         "heap budget (KRT_threshold, MiB), the peer at every free-space divisor (GC_FREE_SPACE_DIVISOR)\n"
         "peer: %s; every child %s\n"
         "CPU time (user + system) and peak RSS of each child at its exit, least of %d rounds, each\n"
         "running every point once in an order that rotates\n\n",
         depth, peer.c_str(), where.c_str(), repetitions);
  fflush(stdout);
  bool all_ok = true;
  for (int round = 0; round < repetitions; round++) {
    for (size_t k = 0; k < points.size(); k++) {
      CurvePoint &point = points[(size_t(round) + k) % points.size()];
      if (!run_curve_child(point, depth)) {
        printf("%s %s %s failed\n", point.workload->name, point.ours ? "ours" : "peer", point.label().c_str());
        all_ok = point.ok = false;
      }
    }
  }
  bench::Curve curve("bench_gc");
  curve.note("peer", peer);
  curve.note("processor", std::string("every child ") + where);
  printf("%-14s %-5s %-11s %8s %7s %10s %7s\n", "workload", "heap", "setting", "CPU s", "spread", "peak KiB", "spread");
  for (const CurvePoint &p : points) {
    if (p.cpu_s.empty()) continue;
    printf("%-14s %-5s %-11s %8.3f %7s %10.0f %7s%s\n", p.workload->name, p.ours ? "ours" : "peer", p.label().c_str(),
           p.cpu_s.least(), bench::percent(p.cpu_s.spread()).c_str(), p.peak_kib.least(),
           bench::percent(p.peak_kib.spread()).c_str(), p.ok ? "" : "  (some repetitions failed)");
    curve.point(p.workload->name, p.ours, p.setting, p.label(), p.cpu_s, p.peak_kib);
  }
  return all_ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  if (argc >= 2 && strcmp(argv[1], "--curve") == 0) return run_curve(argc, argv);
  if (argc >= 4 && strcmp(argv[1], "--garbage") == 0)
    return run_child(argv[1], argv[2], atoi(argv[3]), argc > 4 ? atol(argv[4]) : -1);
  if (argc >= 3 && (strcmp(argv[1], "--child") == 0 || strcmp(argv[1], "--trees") == 0 ||
                    strcmp(argv[1], "--pause") == 0))
    return run_child(argv[1], argv[2],
                     argc > 3                            ? atoi(argv[3])
                     : strcmp(argv[1], "--pause") != 0 ? DEFAULT_MAX_DEPTH
                                                         : EXPLICIT_COLLECTIONS,
                     -1);

  const int max_depth = argc > 1 ? atoi(argv[1]) : DEFAULT_MAX_DEPTH;
  const int repetitions = argc > 2 ? atoi(argv[2]) : bench::kRepetitions;
  if (max_depth < MIN_DEPTH || max_depth > 24 || repetitions < 1 || repetitions > 100) {
    fprintf(stderr, "usage: bench_gc [maxDepth %d..24 [repetitions 1..100]]\n", MIN_DEPTH);
    return 1;
  }
  const std::string where = pin_children();
  bench::boehm_start();
  const std::string peer = bench::boehm_peer();
  printf("Binary trees: stretch tree of depth %d, long-lived tree of depth %d and %u LONGREALs,\n"
         "then 2 * 2^(%d - d + %d) trees of depth d = %d, %d, ..., %d built top-down and as many\n"
         "bottom-up; each heap in a process of its own (run `bench_gc 20` for the full size)\n"
         "peer: %s; every child %s\n"
         "CPU times; %d rounds, each running every child once, in an order that rotates\n\n",
         max_depth + 1, LONG_LIVED_DEPTH, ARRAY_SIZE, max_depth, MIN_DEPTH, MIN_DEPTH, MIN_DEPTH + 2, max_depth,
         peer.c_str(), where.c_str(), repetitions);
  fflush(stdout);

  const char *names[3] = {"krt", "boehm", "malloc"};
  const char *labels[3] = {"KRT_NEW (ours)", "GC_MALLOC", "malloc/free"};
  Series series[3];
  bench::Sample explicit_pause[2];
  long ours_live = 0;
  bool all_ok = true;
  // Five kinds of child: the three workloads, then the explicit collections
  // of ours and of the other collector.
  constexpr int kKinds = 5;
  for (int round = 0; round < repetitions; round++) {
    printf("round %d:", round + 1);
    for (int k = 0; k < kKinds; k++) {
      const int kind = (round + k) % kKinds;
      if (kind < 3) {
        Run r;
        if (!run_workload_child(names[kind], max_depth, r)) {
          printf("  %s failed", labels[kind]);
          all_ok = series[kind].ok = false;
          continue;
        }
        series[kind].add(r);
        printf("  %s %.3f s", names[kind], r.seconds);
        if (kind < 2) printf(" (%ld GCs)", r.collections);
        if (!r.ok) printf(" FAIL");
        all_ok = all_ok && r.ok;
      } else {
        double longest = 0;
        long live = 0;
        if (!run_pause_child(names[kind - 3], longest, live)) {
          printf("  %s explicit failed", names[kind - 3]);
          all_ok = false;
          continue;
        }
        explicit_pause[kind - 3].add(longest);
        if (kind == 3) ours_live = live;
        printf("  %s explicit %.3f ms", names[kind - 3], longest * 1e3);
      }
      fflush(stdout);
    }
    printf("\n");
  }

  printf("\nleast of the rounds; spread = (most - least) / least\n");
  printf("%-16s %8s %7s %10s %7s %10s %7s %8s %11s %7s %6s\n", "heap", "CPU s", "spread", "peak KiB", "spread",
         "start KiB", "GCs", "GC s", "longest ms", "spread", "check");
  for (int i = 0; i < 3; i++) {
    const Series &r = series[i];
    if (r.seconds.empty()) {
      printf("%-16s failed\n", labels[i]);
      continue;
    }
    printf("%-16s %8.3f %7s %10.0f %7s %10ld", labels[i], r.seconds.least(), bench::percent(r.seconds.spread()).c_str(),
           r.peak_kib.least(), bench::percent(r.peak_kib.spread()).c_str(), r.base_kib);
    if (i < 2)
      printf(" %7s %8.3f %11.3f %7s", r.collections().c_str(), r.gc_seconds.least(), r.longest.least() * 1e3,
             bench::percent(r.longest.spread()).c_str());
    else
      printf(" %7s %8s %11s %7s", "-", "-", "-", "-");
    printf(" %6s\n", r.ok ? "ok" : "FAIL");
  }
  if (!explicit_pause[0].empty() && !explicit_pause[1].empty())
    printf("\nexplicit collection of the long-lived data alone (%ld KiB in use), longest of %d collections:\n"
           "  ours %.3f ms (spread %s), GC_gcollect %.3f ms (spread %s)\n",
           ours_live, EXPLICIT_COLLECTIONS, explicit_pause[0].least() * 1e3, bench::percent(explicit_pause[0].spread()).c_str(),
           explicit_pause[1].least() * 1e3, bench::percent(explicit_pause[1].spread()).c_str());

  bench::Results results("bench_gc");
  results.note("peer", peer);
  results.note("processor", std::string("every child ") + where);
  const Series &ours = series[0], &boehm = series[1], &mall = series[2];
  if (!ours.seconds.empty() && !boehm.seconds.empty()) {
    char collections[96];
    snprintf(collections, sizeof collections, "%s vs %s collections", ours.collections().c_str(),
             boehm.collections().c_str());
    char depth[32];
    snprintf(depth, sizeof depth, "depth %d", max_depth);
    printf("\nratio ours / GC_MALLOC of the least figures\n");
    const double time = ours.seconds.least() / boehm.seconds.least();
    const double rss = ours.peak_kib.least() / boehm.peak_kib.least();
    const double pause = ours.longest.least() / boehm.longest.least();
    const bench::Goal goals[3] = {
        {"gc-time", "binary trees time vs GC_MALLOC (one marker, one core)", 0.45, false},
        {"gc-rss", "binary trees peak RSS vs GC_MALLOC", 1.00, false},
        {"gc-pause", "binary trees longest pause in the workload vs GC_MALLOC's", 0.80, false},
    };
    printf("  %-24s %7.3f  goal <= %.2f %-7s %s\n", "time", time, goals[0].goal, time <= goals[0].goal ? "met" : "MISSED",
           collections);
    printf("  %-24s %7.3f  goal <= %.2f %-7s\n", "peak RSS", rss, goals[1].goal, rss <= goals[1].goal ? "met" : "MISSED");
    printf("  %-24s %7.3f  goal <= %.2f %-7s %s\n", "longest GC, workload", pause, goals[2].goal,
           pause <= goals[2].goal ? "met" : "MISSED", collections);
    results.row(goals[0], depth, ours.seconds, boehm.seconds, "s", collections);
    results.row(goals[1], depth, ours.peak_kib, boehm.peak_kib, "KiB");
    bench::Sample ours_ms, boehm_ms;
    for (double v : ours.longest.values) ours_ms.add(v * 1e3);
    for (double v : boehm.longest.values) boehm_ms.add(v * 1e3);
    results.row(goals[2], depth, ours_ms, boehm_ms, "ms", collections);
    if (!explicit_pause[1].empty()) {
      printf("  ours longest in workload / GC_gcollect of the long-lived data  %6.3f\n",
             ours.longest.least() / explicit_pause[1].least());
      if (!explicit_pause[0].empty())
        printf("  explicit GC, long-lived   %6.3f\n", explicit_pause[0].least() / explicit_pause[1].least());
    }
  }
  if (!ours.seconds.empty() && !mall.seconds.empty())
    printf("ratio ours / malloc: time %.3f, peak RSS %.3f\n", ours.seconds.least() / mall.seconds.least(),
           ours.peak_kib.least() / mall.peak_kib.least());
  return all_ok ? 0 : 1;
}
