// Core run-time services of the support layer: array descriptors, division,
// truncation, the code-address test, the trap entries, program-end
// procedures, abnormal end, program arguments, the null type descriptor and
// the register copies of coroutines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "catch_trap.h"

#include "child.h"
#include "krt_rts.h"

extern "C" {
// Defined in services_fixture.c with C linkage.
double services_divr_widened(float a, float b);
long double services_divl_widened(double a, double b);
int services_plain(int x);
uint32_t services_return_address(void);
}

namespace {

// Runs `body` under a handler frame; the trap number, or -1 when none.
int32_t trap_of(void (*body)(void *), void *arg = nullptr) {
  int32_t number = -1;
  return catch_trap(body, arg, &number, nullptr) ? number : -1;
}

// Copies the runtime source's message into a string, to be read after the trap has been caught.
std::string rts_message() { return KRT_rtsSource->message; }

// Fill for descriptor and record words that must still hold it afterwards.
constexpr uint32_t SENTINEL = 0xCCCCCCCC;

}  // namespace

// The descriptor holds a length and a sub-array size for each dimension. Word 0 and the last
// dimension's size word are left alone, and the total comes back through the size argument. For
// {2, 3, 4} of 8 bytes: 3*4*8 = 96, 4*8 = 32, and the total is 2*96 = 192.
TEST(Services, InitDescLaysOutLengthsAndSubarraySizes) {
  struct Case {
    std::vector<uint32_t> lengths;
    uint32_t element_size;
    std::vector<uint32_t> words;  // descriptor words 1 .. 2 * dims
    uint32_t total;
  };
  // S: a word that must stay unwritten; X: a sub-array size beyond 32 bits,
  // not checked.
  const uint32_t S = SENTINEL, X = 0xDDDDDDDD, MAX = 0xFFFFFFFF;
  // A zero length anywhere gives total 0, yet the sizes before it are still computed: {0, 5} gives
  // 20. Totals past 32 bits saturate at MAX: 0x10000*0xFFFF fits, but 0x10000*0x10000 gives MAX.
  const Case cases[] = {
      {{10}, 4, {10, S}, 40},
      {{2, 3, 4}, 8, {2, 96, 3, 32, 4, S}, 192},
      {{0, 5}, 4, {0, 20, 5, S}, 0},
      {{5, 0}, 4, {5, 0, 0, S}, 0},
      {{7, 1}, 3, {7, 3, 1, S}, 21},
      {{1, 0xFFFFFFFF}, 1, {1, MAX, MAX, S}, MAX},
      {{0x10000, 0xFFFF}, 1, {0x10000, 0xFFFF, 0xFFFF, S}, 0xFFFF0000},
      {{0x10000, 0x10000}, 1, {0x10000, 0x10000, 0x10000, S}, MAX},
      {{0x10000, 0x10000, 2}, 4, {0x10000, 0x80000, 0x10000, 8, 2, S}, MAX},
      {{3, 0x40000000}, 4, {3, X, 0x40000000, S}, MAX},
      {{0x10000, 0x10000, 0x10000}, 0x10000, {0x10000, X, 0x10000, X, 0x10000, S}, MAX},
      {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0xFFFFFFFF, {MAX, X, MAX, X, MAX, S}, MAX},
  };
  for (const Case &c : cases) {
    const uint32_t dims = uint32_t(c.lengths.size());
    SCOPED_TRACE("dims " + std::to_string(dims) + ", first length " + std::to_string(c.lengths[0]));
    uint32_t desc[16];
    // Every word starts as the sentinel, so any write beyond the expected words shows.
    for (uint32_t &w : desc) w = SENTINEL;
    // In-out: the element size goes in and the total comes out.
    uint32_t size = c.element_size;
    KRT_InitDesc(desc, &size, c.lengths.data(), dims);
    EXPECT_EQ(size, c.total);
    EXPECT_EQ(desc[0], SENTINEL) << "the data pointer word is the caller's";
    for (size_t i = 0; i < c.words.size(); i++) {
      if (c.words[i] != X) {
        EXPECT_EQ(desc[1 + i], c.words[i]) << "word " << 1 + i;
      }
    }
    // Every word after the last expected one must be untouched.
    for (size_t i = 1 + c.words.size(); i < 16; i++) EXPECT_EQ(desc[i], SENTINEL) << "word " << i;
  }
}

// Floored division: -7 DIV 2 is -4, not C's -3. MIN DIV MAX is -1.0000000005 floored to -2.
TEST(Services, DivFloorsAndTrapsOnZero) {
  struct Case {
    int32_t a, b, q;
  };
  const int32_t MIN = INT32_MIN, MAX = INT32_MAX;
  const Case cases[] = {
      {7, 2, 3},    {-7, 2, -4},  {7, -2, -4},    {-7, -2, 3},   {-8, 2, -4},
      {8, 2, 4},    {0, 5, 0},    {-1, 3, -1},    {1, 3, 0},     {MAX, 1, MAX},
      {MIN, 1, MIN}, {MIN, 2, -1073741824}, {MAX, MAX, 1}, {MIN, MAX, -2}, {-5, MAX, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(KRT_DIV_F(c.a, c.b), c.q) << c.a << " DIV " << c.b;
  }
  // Static, because a lambda converted to a plain function pointer cannot capture.
  static int32_t dividend;
  for (int32_t d : {0, 7, -7, MIN}) {
    dividend = d;
    // Any dividend, MIN included, traps with a zero divisor.
    EXPECT_EQ(trap_of([](void *) { (void)KRT_DIV_F(dividend, 0); }), KRT_TRAP_wholeDivException) << d;
  }
}

TEST(Services, RealDivisionRoundsToItsTypeAndTrapsOnZero) {
  // Exact quotients are exact.
  EXPECT_EQ(KRT_DIVR_F(7.5f, 2.5f), 3.0f);
  EXPECT_EQ(KRT_DIVL_F(-1.0, 4.0), -0.25);
  // Inexact ones carry no more precision than their type, even when the
  // caller widens the result straight from the return register.
  EXPECT_EQ(services_divr_widened(1.0f, 3.0f), double(0x1.555556p-2f));
  EXPECT_EQ(services_divr_widened(2.0f, -3.0f), double(-0x1.555556p-1f));
  // Long double results must be the double quotients, rounded to double.
  EXPECT_EQ(services_divl_widened(1.0, 3.0), (long double)0x1.5555555555555p-2);
  EXPECT_EQ(services_divl_widened(1.0, 10.0), (long double)0.1);
  // Beyond the type's range the quotient is infinite, or zero below it.
  EXPECT_TRUE(std::isinf(services_divr_widened(3e38f, 0.1f)));
  EXPECT_EQ(services_divr_widened(1e-30f, 1e30f), 0.0);
  EXPECT_TRUE(std::isinf(services_divl_widened(1e308, 0.1)));
  EXPECT_EQ(services_divl_widened(1e-300, 1e300), 0.0L);

  // Static for the same reason as dividend.
  static float fa;
  static double da;
  for (float a : {1.0f, 0.0f, -2.0f}) {
    fa = a;
    // Both signs of zero trap, and so does 0/0.
    EXPECT_EQ(trap_of([](void *) { (void)KRT_DIVR_F(fa, 0.0f); }), KRT_TRAP_realDivException) << a;
    EXPECT_EQ(rts_message(), "float division by zero");
    EXPECT_EQ(trap_of([](void *) { (void)KRT_DIVR_F(fa, -0.0f); }), KRT_TRAP_realDivException) << a;
    da = a;
    EXPECT_EQ(trap_of([](void *) { (void)KRT_DIVL_F(da, 0.0); }), KRT_TRAP_realDivException) << a;
    EXPECT_EQ(rts_message(), "float division by zero");
    EXPECT_EQ(trap_of([](void *) { (void)KRT_DIVL_F(da, -0.0); }), KRT_TRAP_realDivException) << a;
  }
}

// Truncates toward zero, then clamps into [low, high], with NaN going to low. For example, 9.5 in
// 10..20 gives 10, 20.5 gives 20, and -3.7 in 0..MAX gives 0.
TEST(Services, TruncTruncatesTowardZeroWithinBounds) {
  struct Case {
    double value;
    uint32_t low, high, result;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const uint32_t MAX = 0xFFFFFFFF;
  const Case cases[] = {
      {0.0, 0, MAX, 0},
      {3.7, 0, MAX, 3},
      {0.999, 0, MAX, 0},
      {-0.5, 0, MAX, 0},
      {-3.7, 0, MAX, 0},
      {2147483648.5, 0, MAX, 2147483648u},
      {3000000000.9, 0, MAX, 3000000000u},
      {4294967295.0, 0, MAX, MAX},
      {4294967295.75, 0, MAX, MAX},
      {4294967296.0, 0, MAX, MAX},
      {1e20, 0, MAX, MAX},
      {-1e20, 0, MAX, 0},
      {inf, 0, MAX, MAX},
      {-inf, 0, MAX, 0},
      {nan, 0, MAX, 0},
      {15.9, 10, 20, 15},
      {20.5, 10, 20, 20},
      {50.5, 10, 20, 20},
      {9.5, 10, 20, 10},
      {-5.0, 10, 20, 10},
      {nan, 10, 20, 10},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(KRT_TRUNCC(c.value, c.low, c.high), c.result) << c.value << " in " << c.low << ".." << c.high;
  }
}

namespace {
// A data address, which must never count as a return address.
int data_word = 42;
}

TEST(Services, IsCallRecognisesReturnAddresses) {
  // Direct and indirect calls.
  const uint32_t direct = services_return_address();
  // The volatile pointer keeps the call indirect.
  uint32_t (*volatile indirect_proc)(void) = services_return_address;
  const uint32_t indirect = indirect_proc();
  EXPECT_NE(KRT_IS_CALL(direct), 0u);
  EXPECT_NE(KRT_IS_CALL(indirect), 0u);
  // Code that does not follow a call, data, and words that are no address.
  int local = 0;
  // Entry points of procedures follow no call.
  EXPECT_EQ(KRT_IS_CALL(reinterpret_cast<uint32_t>(&services_return_address)), 0u);
  EXPECT_EQ(KRT_IS_CALL(reinterpret_cast<uint32_t>(&services_plain)), 0u);
  EXPECT_EQ(KRT_IS_CALL(reinterpret_cast<uint32_t>(&data_word)), 0u);
  EXPECT_EQ(KRT_IS_CALL(reinterpret_cast<uint32_t>(&local)), 0u);
  // Zero and all ones, words that are no address.
  EXPECT_EQ(KRT_IS_CALL(0), 0u);
  EXPECT_EQ(KRT_IS_CALL(0xFFFFFFFFu), 0u);
}

TEST(Services, TrapEntriesRaiseTheirNumbers) {
  struct Case {
    void (*body)(void *);
    int32_t number;
  };
  const Case cases[] = {
      {[](void *) { KRT_TRAP_NIL(); }, KRT_TRAP_invalidLocation},
      {[](void *) { KRT_TRAP_INDEX(); }, KRT_TRAP_indexException},
      {[](void *) { KRT_TRAP_RANGE(); }, KRT_TRAP_rangeException},
      {[](void *) { KRT_TRAP_OVERFL(); }, KRT_TRAP_wholeValueException},
  };
  for (const Case &c : cases) EXPECT_EQ(trap_of(c.body), c.number);
  // After every trap is caught, no handler frame stays linked on the current coroutine.
  EXPECT_EQ(KRT_GetCurrent()->handler_head, nullptr);
}

TEST(Services, FinalProceduresRunInReverseAtNormalEnd) {
  const ChildResult r = run_program("finals");
  // A, B and C were registered in that order, so they run C, B, A after the body.
  EXPECT_EQ(r.out, "body\nC\nB\nA\n");
  EXPECT_EQ(r.status, 0);
}

// A start-up of the program's own registers no exit hook itself: program
// end must still run the registered procedures and the heap's finalisers,
// once, however the program ends normally; an abnormal end runs none.
TEST(Services, ProgramEndProceduresRunWhicheverStartup) {
  // The registered procedures in reverse, then the kept object's finaliser after them.
  const std::string all = "body\nB\nA\nfinaliser of 7\n";
  struct Case {
    const char *mode;
    std::string out;
    int status;
  };
  // abort and trap end abnormally: only the body's line and, for trap, the runtime's report, with
  // the abort status.
  const Case cases[] = {
      {"return", all, 0},
      {"exit", all, 0},
      {"doexit", all, 3},
      {"startup", all, 0},
      {"abort", "body\n", KRT_ABORT_STATUS},
      {"trap", "body\n\n#RTS: unhandled exception #6: zero or negative divisor\n", KRT_ABORT_STATUS},
  };
  for (const Case &c : cases) {
    const ChildResult r = run_program("own_end", {c.mode});
    EXPECT_EQ(r.out, c.out) << c.mode;
    EXPECT_EQ(r.status, c.status) << c.mode;
  }
}

TEST(Services, AbortFlushesOutputAndEndsWithItsStatus) {
  // The output has no newline, so it reaches the pipe only if the abort flushes stdout.
  const ChildResult r = run_program("abort");
  EXPECT_EQ(r.out, "unfinished line");
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

TEST(Services, StartupRecordsTheArguments) {
  // Three arguments plus the program name give 4. The empty argument must survive as "[]".
  const ChildResult r = run_program("args", {"one", "two words", ""});
  EXPECT_EQ(r.status, 0);
  const std::string head = "4\n[";
  ASSERT_EQ(r.out.substr(0, head.size()), head) << r.out;
  // Only the end of argv[0] is checked, since its directory varies. "end" shows that the entry
  // after the last argument is null.
  const std::string tail = "/args]\n[one]\n[two words]\n[]\nend\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
}

TEST(Services, NullTypeDescriptorIsValidAndItsOwn) {
  ASSERT_NE(krt_td_null, nullptr);
  EXPECT_EQ(krt_td_null->magic, KRT_TD_MAGIC);
  EXPECT_EQ(krt_td_null->magic, 0x93678150u);
  // The descriptor's actual field points to the descriptor itself.
  EXPECT_EQ(krt_td_null->actual, krt_td_null);
}

namespace {

// Checks what KRT_PrepareToGC left in the running coroutine's record: five
// words, the last the stack pointer below the caller's frame.
void expect_running_registers(const KRT_Coroutine &co, const char *frame) {
  // Five 4-byte words.
  ASSERT_EQ(co.register_length, 5 * 4u);
  uint32_t words[5];
  std::memcpy(words, co.register_area, sizeof words);
  // The fifth word must lie below this test's frame and within 64 KiB of it.
  const uint32_t here = reinterpret_cast<uint32_t>(frame);
  EXPECT_LT(words[4], here);
  EXPECT_LT(here - words[4], 0x10000u) << std::hex << words[4] << " vs " << here;
}

// The register copy was written: its length is no longer the sentinel, fits the area, and is whole
// words.
void expect_set(const KRT_Coroutine &co) {
  EXPECT_NE(co.register_length, SENTINEL);
  EXPECT_LE(co.register_length, uint32_t(KRT_REGISTER_AREA_SIZE));
  EXPECT_EQ(co.register_length % 4, 0u);
}

}  // namespace

TEST(Services, PrepareToGCCopiesTheRegistersOfEveryCoroutine) {
  static KRT_Coroutine ring1, a, b, c;
  static uint32_t suspended_stack[8] = {11, 22, 33, 44, 55, 66, 77, 88};
  const char *frame = static_cast<const char *>(__builtin_frame_address(0));

  // A one-coroutine ring, made current, whose registers KRT_PrepareToGC must copy.
  std::memset(&ring1, 0, sizeof ring1);
  ring1.next = &ring1;
  ring1.register_length = SENTINEL;
  KRT_SetCurrent(&ring1);
  KRT_PrepareToGC();
  // Restores the main record after each call, so later tests run on it.
  KRT_SetCurrent(KRT_MainCoroutine());
  expect_running_registers(ring1, frame);

  for (KRT_Coroutine *co : {&a, &b, &c}) {
    std::memset(co, 0, sizeof *co);
    co->register_length = SENTINEL;
  }
  // A three-record ring with b running, c suspended and a not started; every record must receive a
  // register copy.
  a.next = &b;
  b.next = &c;
  c.next = &a;
  c.stack_end = suspended_stack + 2;  // suspended; a has not started
  KRT_SetCurrent(&b);
  KRT_PrepareToGC();
  KRT_SetCurrent(KRT_MainCoroutine());
  expect_running_registers(b, frame);
  expect_set(a);
  expect_set(c);
  // The test leaves the main record current.
  EXPECT_EQ(KRT_GetCurrent(), KRT_MainCoroutine());
}

TEST(Services, InitThreadsLeavesNoCurrentCoroutine) {
  KRT_Coroutine *const main_co = KRT_MainCoroutine();
  ASSERT_EQ(KRT_GetCurrent(), main_co);
  // The current coroutine is read before the main record is set again, so the expectations below
  // can run with a current coroutine restored.
  const int32_t status = KRT_InitThreads();
  KRT_Coroutine *const after = KRT_GetCurrent();
  KRT_SetCurrent(main_co);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(after, nullptr);
  EXPECT_EQ(KRT_GetCurrent(), main_co);
}
