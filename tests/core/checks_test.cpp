// Run-time checks and checked INC/DEC, one row per case: the entry, the
// variable's (or checked value's) initial contents, the amount, the bounds,
// the outcome (value returned or trap raised) and what the variable holds
// afterwards. The variable sits between guard bytes, so a store wider than
// its type is caught as well.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "krt_rts.h"

#include "catch_trap.h"

namespace {

using Adapter = uint32_t (*)(void *var, uint32_t amount, uint32_t low, uint32_t high);

// One entry point under test, put into a common shape so every row drives it the same way: the
// test copies the low var_bytes bytes of the row's initial value into the variable, calls `call`,
// and compares only the low result_bits bits of what it returns. So a 16-bit check is judged on
// the low 16 bits of its 32-bit return.
struct Entry {
  // The stringized function name, which describe() puts at the front of each row's trace.
  const char *name;
  // A plain function pointer. The macros below get one from a captureless lambda by applying unary
  // plus.
  Adapter call;
  unsigned var_bytes;    // width of the variable (checks: the 32-bit checked value)
  unsigned result_bits;  // bits of the result that carry the value
};

// Reads a T through memcpy, so the variable's bytes are read without going through a cast pointer
// and at any alignment.
template <typename T>
T load(void *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Wraps a check entry. The lambda reads the whole 32-bit checked value from the variable into x
// and passes the entry only the arguments listed after `bits`, written in terms of x, a, lo and
// hi. The (void) casts keep the unused ones from warning. The entry gets x by value, never the
// variable's address, so every check row's `after` equals its `init`.
#define CHECK_ENTRY(fn, bits, ...)                                                  \
  Entry{#fn,                                                                       \
        +[](void *v, uint32_t a, uint32_t lo, uint32_t hi) -> uint32_t {           \
          (void)a, (void)lo, (void)hi;                                             \
          const uint32_t x = load<uint32_t>(v);                                    \
          return (uint32_t)(fn(__VA_ARGS__));                                      \
        },                                                                         \
        4, bits}

// The signed entries take int32_t operands; the table holds bit patterns.
#define INCDEC_ENTRY(fn, T, A, bits)                                               \
  Entry{#fn,                                                                       \
        +[](void *v, uint32_t a, uint32_t lo, uint32_t hi) -> uint32_t {           \
          return uint32_t(fn(static_cast<T *>(v), A(a), A(lo), A(hi)));            \
        },                                                                         \
        sizeof(T), bits}

// The index checks get index x and length a. CHKINX is judged on 16 bits of its result, CHKINXL on
// 32. The whole 32-bit index still reaches CHKINX: the row with 0x10009 against length 10 expects
// a trap even though its low 16 bits are 9.
const Entry CHKINX = CHECK_ENTRY(KRT_CHKINX_F, 16, x, a);
const Entry CHKINXL = CHECK_ENTRY(KRT_CHKINXL_F, 32, x, a);
// The signed checks get x reinterpreted as int32_t, so a table value of 0xFFFF arrives as 65535
// and -1 arrives as -1. CHKS's row with 0x00010005 expects no trap and only the low 16 bits of the
// return, 5.
const Entry CHKS = CHECK_ENTRY(KRT_CHKS_F, 16, int32_t(x));
const Entry CHKSL = CHECK_ENTRY(KRT_CHKSL_F, 32, int32_t(x));
// CHK and CHKL also get the bounds as int32_t, so a row's negative low bound such as -10 arrives
// negative after its trip through uint32_t in run_row.
const Entry CHK = CHECK_ENTRY(KRT_CHK_F, 16, int32_t(x), int32_t(lo), int32_t(hi));
const Entry CHKL = CHECK_ENTRY(KRT_CHKL_F, 32, int32_t(x), int32_t(lo), int32_t(hi));
// The unsigned range checks pass x, lo and hi as uint32_t bit patterns, so U32MAX stays the
// largest bound instead of becoming -1.
const Entry CHKU = CHECK_ENTRY(KRT_CHKU_F, 16, x, lo, hi);
const Entry CHKUL = CHECK_ENTRY(KRT_CHKUL_F, 32, x, lo, hi);
// The NIL checks get the 32-bit value widened to a pointer. In the table, only zero is expected to
// trap, with number 3.
const Entry CHKNIL = CHECK_ENTRY(KRT_CHKNIL_F, 32, reinterpret_cast<void *>(x));
const Entry CHKPROC = CHECK_ENTRY(KRT_CHKPROC_F, 32, reinterpret_cast<KRT_PROC>(x));

// Each INC/DEC entry gets the variable itself as a T pointer, so var_bytes is sizeof(T) and the
// test can see what the entry stores. The amount and bounds go through A, so the signed entries
// get int32_t operands from the same bit patterns. result_bits matches the variable's width in
// every one of these entries.
const Entry INCC = INCDEC_ENTRY(KRT_INCC, uint8_t, uint32_t, 8);
const Entry INCS = INCDEC_ENTRY(KRT_INCS, int8_t, int32_t, 8);
const Entry INCI = INCDEC_ENTRY(KRT_INCI, int16_t, int32_t, 16);
const Entry INC = INCDEC_ENTRY(KRT_INC, int32_t, int32_t, 32);
const Entry INCUS = INCDEC_ENTRY(KRT_INCUS, uint8_t, uint32_t, 8);
const Entry INCUI = INCDEC_ENTRY(KRT_INCUI, uint16_t, uint32_t, 16);
const Entry INCU = INCDEC_ENTRY(KRT_INCU, uint32_t, uint32_t, 32);
const Entry DECC = INCDEC_ENTRY(KRT_DECC, uint8_t, uint32_t, 8);
const Entry DECS = INCDEC_ENTRY(KRT_DECS, int8_t, int32_t, 8);
const Entry DECI = INCDEC_ENTRY(KRT_DECI, int16_t, int32_t, 16);
const Entry DEC = INCDEC_ENTRY(KRT_DEC, int32_t, int32_t, 32);
const Entry DECUS = INCDEC_ENTRY(KRT_DECUS, uint8_t, uint32_t, 8);
const Entry DECUI = INCDEC_ENTRY(KRT_DECUI, uint16_t, uint32_t, 16);
const Entry DECU = INCDEC_ENTRY(KRT_DECU, uint32_t, uint32_t, 32);

// NONE is below every trap number the table uses (0, 1 and 3), so it marks a row that expects a
// return.
constexpr int NONE = -1;
struct Outcome {
  int trap;         // NONE: the entry returned `value`
  uint32_t value;
};
// R keeps only the low 32 bits of v. For example, R(-5) holds 0xFFFFFFFB, which masked() cuts down
// to the entry's result width before the comparison.
constexpr Outcome R(int64_t v) { return {NONE, uint32_t(v)}; }
// A trapping row's value is never compared. Only the trap number is checked, together with what
// the variable holds afterwards.
constexpr Outcome T(int n) { return {n, 0}; }

// The values are int64_t so one column can hold both I32MIN and U32MAX. run_row and the test cut
// them to 32-bit patterns, and each entry's adapter gives them back their signedness.
struct Row {
  const Entry &e;
  int64_t init, amount, low, high;
  Outcome out;
  int64_t after;  // the variable afterwards (checks: unchanged)
};

// The limits as int64_t, the type of the Row columns they fill.
constexpr int64_t I32MIN = INT32_MIN, I32MAX = INT32_MAX, U32MAX = UINT32_MAX;

// The test below runs each row once. Take {INCC, 0x80, 0x101, 0, 255, R(0x81), 0x81}: one byte,
// 0x80, is copied into the variable, and the amount reaches KRT_INCC as 0x101. The low 8 bits of
// the return must then be 0x81, and the variable's single byte must hold 0x81. The three bytes
// after it in its 4-byte slot, and the guards, must still hold the fill.
const Row rows[] = {
    // entry    init          amount      low         high         outcome       after
    // Index checks: the full 32-bit index against the length.
    {CHKINX,    9,            10,         0,          0,           R(9),         9},
    {CHKINX,    10,           10,         0,          0,           T(0),         10},
    {CHKINX,    65536,        10,         0,          0,           T(0),         65536},
    {CHKINX,    0x10009,      10,         0,          0,           T(0),         0x10009},
    {CHKINX,    0,            0,          0,          0,           T(0),         0},
    {CHKINX,    65534,        65535,      0,          0,           R(65534),     65534},
    {CHKINX,    10,           0x1000A,    0,          0,           T(0),         10},
    {CHKINXL,   0,            0,          0,          0,           T(0),         0},
    {CHKINXL,   0,            1,          0,          0,           R(0),         0},
    {CHKINXL,   65536,        65537,      0,          0,           R(65536),     65536},
    {CHKINXL,   U32MAX - 1,   U32MAX,     0,          0,           R(U32MAX - 1), U32MAX - 1},
    {CHKINXL,   U32MAX,       U32MAX,     0,          0,           T(0),         U32MAX},
    {CHKINXL,   0x80000000,   10,         0,          0,           T(0),         0x80000000},
    // Sign checks: 16-bit and 32-bit signed values.
    {CHKS,      0,            0,          0,          0,           R(0),         0},
    {CHKS,      32767,        0,          0,          0,           R(32767),     32767},
    {CHKS,      0xFFFF,       0,          0,          0,           T(1),         0xFFFF},
    {CHKS,      0x8000,       0,          0,          0,           T(1),         0x8000},
    {CHKS,      -1,           0,          0,          0,           T(1),         -1},
    {CHKS,      0x00010005,   0,          0,          0,           R(5),         0x00010005},
    {CHKSL,     0,            0,          0,          0,           R(0),         0},
    {CHKSL,     0x8000,       0,          0,          0,           R(0x8000),    0x8000},
    {CHKSL,     I32MAX,       0,          0,          0,           R(I32MAX),    I32MAX},
    {CHKSL,     -1,           0,          0,          0,           T(1),         -1},
    {CHKSL,     I32MIN,       0,          0,          0,           T(1),         I32MIN},
    // Range checks, 16-bit signed.
    {CHK,       10,           0,          10,         20,          R(10),        10},
    {CHK,       20,           0,          10,         20,          R(20),        20},
    {CHK,       9,            0,          10,         20,          T(1),         9},
    {CHK,       21,           0,          10,         20,          T(1),         21},
    {CHK,       -5,           0,          -10,        -1,          R(-5),        -5},
    {CHK,       0,            0,          -10,        -1,          T(1),         0},
    {CHK,       -32768,       0,          -32768,     32767,       R(-32768),    -32768},
    {CHK,       0xFFFF,       0,          -10,        10,          R(-1),        0xFFFF},
    {CHK,       40000,        0,          0,          32767,       T(1),         40000},
    // Range checks, 32-bit signed.
    {CHKL,      I32MIN,       0,          I32MIN,     I32MAX,      R(I32MIN),    I32MIN},
    {CHKL,      I32MAX,       0,          I32MIN,     I32MAX,      R(I32MAX),    I32MAX},
    {CHKL,      -1,           0,          0,          10,          T(1),         -1},
    {CHKL,      40000,        0,          0,          40000,       R(40000),     40000},
    {CHKL,      40001,        0,          0,          40000,       T(1),         40001},
    {CHKL,      -11,          0,          -10,        10,          T(1),         -11},
    // Range checks, 16-bit unsigned.
    {CHKU,      5,            0,          5,          10,          R(5),         5},
    {CHKU,      10,           0,          5,          10,          R(10),        10},
    {CHKU,      4,            0,          5,          10,          T(1),         4},
    {CHKU,      11,           0,          5,          10,          T(1),         11},
    {CHKU,      0x8000,       0,          0x100,      0xFFFF,      R(0x8000),    0x8000},
    {CHKU,      65535,        0,          0,          65535,       R(65535),     65535},
    {CHKU,      0x10005,      0,          0,          10,          R(5),         0x10005},
    // Range checks, 32-bit unsigned.
    {CHKUL,     0x80000000,   0,          1,          U32MAX,      R(0x80000000), 0x80000000},
    {CHKUL,     0x80000000,   0,          0,          I32MAX,      T(1),         0x80000000},
    {CHKUL,     U32MAX,       0,          0,          U32MAX,      R(U32MAX),    U32MAX},
    {CHKUL,     0,            0,          1,          U32MAX,      T(1),         0},
    {CHKUL,     7,            0,          7,          7,           R(7),         7},
    // NIL checks.
    {CHKNIL,    0,            0,          0,          0,           T(3),         0},
    {CHKNIL,    0x1000,       0,          0,          0,           R(0x1000),    0x1000},
    {CHKPROC,   0,            0,          0,          0,           T(3),         0},
    {CHKPROC,   0x8048000,    0,          0,          0,           R(0x8048000), 0x8048000},

    // INC, 8-bit character: the sum is formed in 16 bits; stored after the test.
    {INCC,      250,          10,         0,          255,         T(1),         250},
    {INCC,      250,          5,          0,          255,         R(255),       255},
    {INCC,      'A',          1,          0,          255,         R('B'),       'B'},
    {INCC,      100,          1,          0,          100,         T(1),         100},
    {INCC,      5,            1,          10,         20,          T(1),         5},
    {INCC,      0x80,         0x101,      0,          255,         R(0x81),      0x81},
    // INC, 8-bit signed: sign-extended sum in 16 bits.
    {INCS,      127,          1,          -128,       127,         T(1),         127},
    {INCS,      -128,         -1,         -128,       127,         T(1),         -128},
    {INCS,      -100,         -28,        -128,       127,         R(-128),      -128},
    {INCS,      -5,           2,          -128,       127,         R(-3),        -3},
    {INCS,      10,           -20,        -128,       127,         R(-10),       -10},
    {INCS,      0,            127,        -128,       127,         R(127),       127},
    {INCS,      5,            1,          -5,         5,           T(1),         5},
    // INC, 16-bit signed: sum in 32 bits.
    {INCI,      32767,        1,          -32768,     32767,       T(1),         32767},
    {INCI,      -32768,       -1,         -32768,     32767,       T(1),         -32768},
    {INCI,      32766,        1,          -32768,     32767,       R(32767),     32767},
    {INCI,      1000,         -2000,      -32768,     32767,       R(-1000),     -1000},
    {INCI,      -32768,       32767,      -32768,     32767,       R(-1),        -1},
    {INCI,      100,          1,          0,          100,         T(1),         100},
    // INC, 32-bit signed: overflow fails whatever the bounds, then the range.
    {INC,       I32MAX,       1,          I32MIN,     I32MAX,      T(1),         I32MAX},
    {INC,       I32MIN,       -1,         I32MIN,     I32MAX,      T(1),         I32MIN},
    {INC,       -1,           I32MIN,     I32MIN,     I32MAX,      T(1),         -1},
    {INC,       1,            I32MAX,     I32MIN,     I32MAX,      T(1),         1},
    {INC,       0,            I32MIN,     I32MIN,     I32MAX,      R(I32MIN),    I32MIN},
    {INC,       0,            I32MAX,     I32MIN,     I32MAX,      R(I32MAX),    I32MAX},
    {INC,       I32MAX - 1,   1,          I32MIN,     I32MAX,      R(I32MAX),    I32MAX},
    {INC,       I32MIN,       0,          I32MIN,     I32MAX,      R(I32MIN),    I32MIN},
    {INC,       I32MAX,       I32MIN,     I32MIN,     I32MAX,      R(-1),        -1},
    {INC,       20,           1,          10,         20,          T(1),         20},
    {INC,       5,            -10,        -10,        10,          R(-5),        -5},
    {INC,       0,            -11,        -10,        10,          T(1),         0},
    // INC, 8-bit unsigned: sum in 16 bits.
    {INCUS,     255,          1,          0,          255,         T(1),         255},
    {INCUS,     200,          55,         0,          255,         R(255),       255},
    {INCUS,     200,          100,        0,          255,         T(1),         200},
    {INCUS,     0,            0,          0,          255,         R(0),         0},
    {INCUS,     10,           5,          0,          12,          T(1),         10},
    {INCUS,     0,            0x1FF,      0,          255,         R(255),       255},
    // INC, 16-bit unsigned: sum in 32 bits.
    {INCUI,     65535,        1,          0,          65535,       T(1),         65535},
    {INCUI,     65000,        535,        0,          65535,       R(65535),     65535},
    {INCUI,     40000,        1,          0,          65535,       R(40001),     40001},
    {INCUI,     40000,        40000,      0,          65535,       T(1),         40000},
    {INCUI,     5,            1,          6,          6,           R(6),         6},
    {INCUI,     5,            1,          0,          5,           T(1),         5},
    // INC, 32-bit unsigned: overflow fails whatever the bounds, then the range.
    {INCU,      U32MAX,       1,          0,          U32MAX,      T(1),         U32MAX},
    {INCU,      1,            U32MAX,     0,          U32MAX,      T(1),         1},
    {INCU,      0x80000000,   0x80000000, 0,          U32MAX,      T(1),         0x80000000},
    {INCU,      0x80000000,   I32MAX,     0,          U32MAX,      R(U32MAX),    U32MAX},
    {INCU,      I32MAX,       1,          0,          U32MAX,      R(0x80000000), 0x80000000},
    {INCU,      0,            U32MAX,     0,          U32MAX,      R(U32MAX),    U32MAX},
    {INCU,      5,            1,          0,          5,           T(1),         5},

    // DEC, 8-bit character: the difference as a signed 16-bit number.
    {DECC,      5,            10,         0,          255,         T(1),         5},
    {DECC,      10,           10,         0,          255,         R(0),         0},
    {DECC,      255,          0,          0,          255,         R(255),       255},
    {DECC,      'B',          1,          0,          255,         R('A'),       'A'},
    {DECC,      200,          100,        150,        255,         T(1),         200},
    {DECC,      0,            1,          0,          255,         T(1),         0},
    // DEC, 8-bit signed: difference in 16 bits.
    {DECS,      -128,         1,          -128,       127,         T(1),         -128},
    {DECS,      127,          -1,         -128,       127,         T(1),         127},
    {DECS,      -100,         28,         -128,       127,         R(-128),      -128},
    {DECS,      10,           20,         -128,       127,         R(-10),       -10},
    {DECS,      -1,           -128,       -128,       127,         R(127),       127},
    {DECS,      5,            1,          5,          10,          T(1),         5},
    // DEC, 16-bit signed: difference in 32 bits.
    {DECI,      -32768,       1,          -32768,     32767,       T(1),         -32768},
    {DECI,      32767,        -1,         -32768,     32767,       T(1),         32767},
    {DECI,      0,            32767,      -32768,     32767,       R(-32767),    -32767},
    {DECI,      -1,           -32768,     -32768,     32767,       R(32767),     32767},
    {DECI,      100,          50,         60,         100,         T(1),         100},
    // DEC, 32-bit signed: overflow fails before the store; the variable is
    // written before the range test.
    {DEC,       I32MIN,       1,          I32MIN,     I32MAX,      T(1),         I32MIN},
    {DEC,       I32MAX,       -1,         I32MIN,     I32MAX,      T(1),         I32MAX},
    {DEC,       0,            I32MIN,     I32MIN,     I32MAX,      T(1),         0},
    {DEC,       -2,           I32MAX,     I32MIN,     I32MAX,      T(1),         -2},
    {DEC,       -1,           I32MIN,     I32MIN,     I32MAX,      R(I32MAX),    I32MAX},
    {DEC,       -1,           I32MAX,     I32MIN,     I32MAX,      R(I32MIN),    I32MIN},
    {DEC,       I32MIN,       0,          I32MIN,     I32MAX,      R(I32MIN),    I32MIN},
    {DEC,       10,           1,          10,         20,          T(1),         9},
    {DEC,       30,           5,          10,         20,          T(1),         25},
    {DEC,       15,           -5,         10,         20,          R(20),        20},
    // DEC, 8-bit unsigned: amount > value fails before the store; written
    // before the range test.
    {DECUS,     3,            4,          0,          255,         T(1),         3},
    {DECUS,     10,           5,          6,          255,         T(1),         5},
    {DECUS,     255,          255,        0,          255,         R(0),         0},
    {DECUS,     0x80,         1,          0,          255,         R(0x7F),      0x7F},
    {DECUS,     10,           0x105,      0,          255,         R(5),         5},
    // DEC, 16-bit unsigned: likewise.
    {DECUI,     3,            4,          0,          65535,       T(1),         3},
    {DECUI,     65535,        1,          0,          65535,       R(65534),     65534},
    {DECUI,     40000,        1,          0,          65535,       R(39999),     39999},
    {DECUI,     1000,         500,        600,        65535,       T(1),         500},
    {DECUI,     0,            0,          0,          0,           R(0),         0},
    // DEC, 32-bit unsigned: stored after the test.
    {DECU,      3,            4,          0,          U32MAX,      T(1),         3},
    {DECU,      0,            1,          0,          U32MAX,      T(1),         0},
    {DECU,      U32MAX,       U32MAX,     0,          U32MAX,      R(0),         0},
    {DECU,      0x80000000,   1,          0,          U32MAX,      R(I32MAX),    I32MAX},
    {DECU,      U32MAX,       1,          0x80000000, U32MAX,      R(U32MAX - 1), U32MAX - 1},
    {DECU,      100,          50,         60,         100,         T(1),         100},
};

// The body that runs under the handler frame. It keeps everything in the
// record, so nothing of it is lost when a trap leaves it.
struct Call {
  // The row to run, which carries the entry and its operands.
  const Row *row;
  // The variable between the guard bytes. An INC/DEC entry works on it in place, while a check
  // only reads it.
  unsigned char *var;
  // Assigned by run_row only when the entry returns. The test reads it as a return only when no
  // trap was caught.
  uint32_t result;
};

// The body run under the handler frame. It converts the row's operands to 32-bit patterns and
// calls the entry's adapter. When a trap leaves the body, the assignment to c->result is not made,
// which is why the outcome is kept in the record and not in a local.
void run_row(void *arg) {
  Call *c = static_cast<Call *>(arg);
  const Row &r = *c->row;
  c->result = r.e.call(c->var, uint32_t(r.amount), uint32_t(r.low), uint32_t(r.high));
}

// Keeps the low `bits` bits of v. The value 32 is handled on its own because shifting 1u by 32 is
// undefined. Example: v = -128 with 8 bits gives 0xFFFFFF80 & 0xFF = 0x80.
uint32_t masked(int64_t v, unsigned bits) {
  return bits == 32 ? uint32_t(v) : uint32_t(v) & ((1u << bits) - 1);
}

// The trace line for a row, such as KRT_INCC(128, 257, 0, 255). The values print as signed
// decimals of the 64-bit columns, so I32MIN shows as -2147483648 and U32MAX as 4294967295.
std::string describe(const Row &r) {
  return std::string(r.e.name) + "(" + std::to_string(r.init) + ", " + std::to_string(r.amount) +
         ", " + std::to_string(r.low) + ", " + std::to_string(r.high) + ")";
}

}  // namespace

// Runs every row inside one test. SCOPED_TRACE names the row in each failure, and the handler
// check at the end needs all the rows done first.
TEST(Checks, EveryEntryAgainstItsTable) {
  // GUARD bytes of FILL on each side of the variable's 4-byte slot catch a store that lands before
  // or after the variable.
  constexpr unsigned GUARD = 4;
  constexpr unsigned char FILL = 0xA5;
  for (const Row &r : rows) {
    SCOPED_TRACE(describe(r));
    // The slot is 4 bytes, the widest var_bytes. An entry with a narrower variable should leave
    // the slot's upper bytes as FILL, and the loop below checks them as well.
    alignas(4) unsigned char storage[GUARD + 4 + GUARD];  // generated code aligns its variables
    std::memset(storage, FILL, sizeof storage);
    unsigned char *var = storage + GUARD;
    // The row's value is cut to 32 bits, and its low var_bytes bytes are copied in. For example,
    // INCS with -100 stores the single byte 0x9C.
    const uint32_t init = uint32_t(r.init);
    std::memcpy(var, &init, r.e.var_bytes);  // little-endian: the low bytes

    // The result starts with a marker, and the entry's return replaces it only when run_row gets
    // to finish.
    Call call{&r, var, 0xDEADBEEF};
    // number stays -1 unless a trap is caught, and is compared only in that case.
    int32_t number = -1;
    // The test reads caught as 1 when the body raised and 0 when it returned, and reads number
    // only in the first case.
    const int caught = catch_trap(run_row, &call, &number, nullptr);

    if (r.out.trap == NONE) {
      EXPECT_EQ(caught, 0) << "unexpected trap " << number;
      // Both sides are masked to the entry's result width. For DECS with 10 - 20, R(-10) becomes
      // 0xF6, and only the low byte of the return must match it.
      EXPECT_EQ(masked(call.result, r.e.result_bits), masked(r.out.value, r.e.result_bits));
    } else {
      EXPECT_EQ(caught, 1) << "no trap; returned " << call.result;
      // number is read only when a trap was caught. Otherwise it would still be the -1 set above
      // and would add a second, misleading failure.
      if (caught) {
        EXPECT_EQ(number, r.out.trap);
      }
    }
    // now starts at zero, so its bytes above var_bytes are zero, which matches `after` masked to
    // var_bytes * 8 bits. The row {DEC, 30, 5, 10, 20} expects 25: the difference is stored even
    // though the entry then traps on the range.
    uint32_t now = 0;
    std::memcpy(&now, var, r.e.var_bytes);
    EXPECT_EQ(now, masked(r.after, r.e.var_bytes * 8)) << "variable afterwards";
    // Every byte of storage outside the variable's var_bytes must still be FILL. The reported
    // index is relative to the variable, so -1 is the byte just before it and 1 is the first spare
    // byte of an 8-bit variable's slot. ASSERT ends the whole test at the first damaged byte and
    // skips the remaining rows.
    for (unsigned i = 0; i < sizeof storage; i++) {
      if (i < GUARD || i >= GUARD + r.e.var_bytes) {
        ASSERT_EQ(storage[i], FILL) << "byte " << int(i) - int(GUARD) << " beyond the variable written";
      }
    }
  }
  // After every row has run, no handler frame may remain on the current coroutine's list. Each
  // protected call must take its frame off, whether the entry returned or trapped.
  EXPECT_EQ(KRT_GetCurrent()->handler_head, nullptr);
}
