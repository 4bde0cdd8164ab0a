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
//   bench_gc [maxDepth]       runs the children and prints the table
//   bench_gc --child IMPL D   one run of the workload (krt, boehm or malloc)
//   bench_gc --pause IMPL [N] N explicit collections of the long-lived data (krt, boehm;
//                             5 by default); scripts/gc-instructions.sh counts the
//                             instructions of these collections
//   KRT_GCBENCH_TRACE=1       the krt child reports every collection on stderr
//   KRT_GCBENCH_THRESHOLD=MiB, KRT_GCBENCH_FLOATING=0|1
//                             the krt child runs with these settings instead
#include <gc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "krt_rts.h"

namespace {

constexpr int MIN_DEPTH = 4;
// The full size is 20; `make bench` runs a smaller one to stay within its
// time budget.
constexpr int DEFAULT_MAX_DEPTH = 18;
constexpr int LONG_LIVED_DEPTH = 16;
constexpr uint32_t ARRAY_SIZE = 500000;
constexpr int EXPLICIT_COLLECTIONS = 5;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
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
  setenv("GC_MARKERS", "1", 1);
  GC_INIT();
  GC_set_on_collection_event(boehm_event);
}

// ---- The children ----

// One run of the workload: time, peak memory, collections.
template <class H>
int run_workload(int max_depth) {
  const long base_kib = status_kib("VmRSS");
  const double t0 = now();
  const bool ok = workload<H>(max_depth);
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

// `n` is the workload's depth, or the number of explicit collections.
int run_child(const char *mode, const std::string &impl, int n) {
  const bool work = strcmp(mode, "--child") == 0;
  const int max_depth = n, collections = n;
  if (impl == "krt") {
    setup_krt();
    return work ? run_workload<KrtHeap>(max_depth) : run_pauses<KrtHeap>([] { xrMM_COLLECTOR(); }, collections);
  }
  if (impl == "boehm") {
    setup_boehm();
    return work ? run_workload<BoehmHeap>(max_depth) : run_pauses<BoehmHeap>([] { GC_gcollect(); }, collections);
  }
  if (impl == "malloc" && work) return run_workload<MallocHeap>(max_depth);
  return 1;
}

// ---- The parent ----

// Runs this program with the arguments and returns what it printed.
bool spawn(std::initializer_list<const char *> args, std::string &out) {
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
  waitpid(pid, &status, 0);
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

}  // namespace

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  if (argc >= 3 && (strcmp(argv[1], "--child") == 0 || strcmp(argv[1], "--pause") == 0))
    return run_child(argv[1], argv[2],
                     argc > 3                            ? atoi(argv[3])
                     : strcmp(argv[1], "--child") == 0 ? DEFAULT_MAX_DEPTH
                                                         : EXPLICIT_COLLECTIONS);

  const int max_depth = argc > 1 ? atoi(argv[1]) : DEFAULT_MAX_DEPTH;
  if (max_depth < MIN_DEPTH || max_depth > 24) {
    fprintf(stderr, "usage: bench_gc [maxDepth %d..24]\n", MIN_DEPTH);
    return 1;
  }
  printf("Binary trees: stretch tree of depth %d, long-lived tree of depth %d and %u LONGREALs,\n"
         "then 2 * 2^(%d - d + %d) trees of depth d = %d, %d, ..., %d built top-down and as many\n"
         "bottom-up; each heap in a process of its own (run `bench_gc 20` for the full size)\n\n",
         max_depth + 1, LONG_LIVED_DEPTH, ARRAY_SIZE, max_depth, MIN_DEPTH, MIN_DEPTH, MIN_DEPTH + 2,
         max_depth);
  fflush(stdout);

  const char *names[3] = {"krt", "boehm", "malloc"};
  const char *labels[3] = {"KRT_NEW (ours)", "GC_MALLOC", "malloc/free"};
  Run runs[3];
  bool ran[3], all_ok = true;
  printf("%-16s %8s %10s %10s %6s %8s %11s %6s\n", "heap", "time s", "peak KiB", "start KiB", "GCs",
         "GC s", "longest ms", "check");
  for (int i = 0; i < 3; i++) {
    const Run &r = runs[i];
    ran[i] = run_workload_child(names[i], max_depth, runs[i]);
    all_ok = all_ok && ran[i] && r.ok;
    if (!ran[i])
      printf("%-16s failed\n", labels[i]);
    else if (i < 2)
      printf("%-16s %8.3f %10ld %10ld %6ld %8.3f %11.3f %6s\n", labels[i], r.seconds, r.peak_kib,
             r.base_kib, r.collections, r.gc_seconds, r.longest * 1e3, r.ok ? "ok" : "FAIL");
    else
      printf("%-16s %8.3f %10ld %10ld %6s %8s %11s %6s\n", labels[i], r.seconds, r.peak_kib, r.base_kib,
             "-", "-", "-", r.ok ? "ok" : "FAIL");
    fflush(stdout);
  }

  double ours_explicit = 0, boehm_explicit = 0;
  long ours_live = 0, unused = 0;
  const bool explicit_ran = run_pause_child("krt", ours_explicit, ours_live) &&
                            run_pause_child("boehm", boehm_explicit, unused);
  all_ok = all_ok && explicit_ran;
  if (explicit_ran)
    printf("\nexplicit collection of the long-lived data alone (%ld KiB in use), longest of %d:\n"
           "  ours %.3f ms, GC_gcollect %.3f ms\n",
           ours_live, EXPLICIT_COLLECTIONS, ours_explicit * 1e3, boehm_explicit * 1e3);

  const Run &ours = runs[0], &boehm = runs[1], &mall = runs[2];
  if (ran[0] && ran[1]) {
    printf("\nratio ours / GC_MALLOC (goals: time <= 0.80, peak memory <= 1.30)\n");
    printf("  time                      %6.3f  %s\n", ours.seconds / boehm.seconds,
           ours.seconds <= 0.8 * boehm.seconds ? "met" : "MISSED");
    printf("  peak RSS                  %6.3f  %s\n", double(ours.peak_kib) / double(boehm.peak_kib),
           double(ours.peak_kib) <= 1.3 * double(boehm.peak_kib) ? "met" : "MISSED");
    printf("  longest GC, workload      %6.3f\n", ours.longest / boehm.longest);
    if (explicit_ran) {
      printf("  ours longest in workload / GC_gcollect of the long-lived data  %6.3f\n",
             ours.longest / boehm_explicit);
      printf("  explicit GC, long-lived   %6.3f\n", ours_explicit / boehm_explicit);
    }
  }
  if (ran[0] && ran[2])
    printf("ratio ours / malloc: time %.3f, peak RSS %.3f\n", ours.seconds / mall.seconds,
           double(ours.peak_kib) / double(mall.peak_kib));
  return all_ok ? 0 : 1;
}
