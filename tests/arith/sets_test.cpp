// Long sets against a bit-array model for every length from 1 to 200, with
// garbage in the spare bits of the last word; the one-word set entries
// against the same model; the traps of the element and range checks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "krt_rts.h"

// Runs body(argument) and returns -1 or the trap number, as trap_of below relies on.
extern "C" int32_t arith_trap_of(void (*body)(void *), void *argument);

namespace {

// -1 when `f` returns, else the number of the trap it raised. A raise is a
// longjmp: `f` must not own anything with a destructor.
template <class F>
int32_t trap_of(F f) {
  // The captureless lambda converts to a plain function pointer; it casts the void pointer back to
  // F and calls the copy of f held on this frame.
  return arith_trap_of([](void *p) { (*static_cast<F *>(p))(); }, &f);
}

// Element i of a model is entry i; in the packed words element i is bit i % 32 of word i / 32.
typedef std::vector<bool> Model;
typedef std::vector<uint32_t> Words;

// Rounds up: 32 elements take 1 word, 33 take 2.
uint32_t words_for(uint32_t length) { return (length + 31) / 32; }

// Spare bits: those of the last word above element length - 1.
uint32_t spare_mask(uint32_t length) { return length % 32 == 0 ? 0 : ~0u << (length % 32); }

Model random_model(std::mt19937 &rng, uint32_t length) {
  // Densities 1 to 3 set each element with chance density/4; 0 and 4 give the empty and the full
  // set exactly.
  const uint32_t density = rng() % 5;  // empty, sparse, half, dense, full
  Model m(length);
  for (uint32_t i = 0; i < length; i++) {
    const uint32_t roll = rng() % 4;
    m[i] = density == 0 ? false : density == 4 ? true : roll < density;
  }
  return m;
}

// The words of a model, with random garbage in the spare bits.
Words pack(const Model &m, std::mt19937 &rng) {
  const uint32_t length = uint32_t(m.size());
  Words w(words_for(length), 0);
  for (uint32_t i = 0; i < length; i++)
    if (m[i]) w[i / 32] |= 1u << (i % 32);
  // Lengths are at least 1, so there is always a last word; its spare bits get garbage that
  // entries must ignore or carry.
  w.back() |= rng() & spare_mask(length);
  return w;
}

Model unpack(const uint32_t *w, uint32_t length) {
  Model m(length);
  // Only element bits are read, so spare-bit garbage never reaches a model.
  for (uint32_t i = 0; i < length; i++) m[i] = (w[i / 32] >> (i % 32)) & 1;
  return m;
}

// One case in eight each lands near INT32_MIN, near INT32_MAX, or at 0; the rest lie within
// ±3·length, so counts past the length in both directions are common.
int32_t random_count(std::mt19937 &rng, uint32_t length) {
  switch (rng() % 8) {
    case 0:
      return INT32_MIN + int32_t(rng() % 3);
    case 1:
      return INT32_MAX - int32_t(rng() % 3);
    case 2:
      return 0;
    default:
      return int32_t(rng() % (6 * length + 1)) - int32_t(3 * length);
  }
}

// Non-negative remainder even for negative a: mod(-3, 5) is 2, where -3 % 5 is -3.
int64_t mod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

Model rotated(const Model &m, int32_t n) {
  const int64_t len = int64_t(m.size());
  Model r(m.size());
  // Element j takes element j - n, so a positive n moves elements up: with 8 elements and n = -1,
  // element 0 ends at 7. The 64-bit arithmetic keeps j - INT32_MIN from overflowing.
  for (int64_t j = 0; j < len; j++) r[size_t(j)] = m[size_t(mod(j - n, len))];
  return r;
}

Model shifted(const Model &m, int32_t n) {
  const int64_t len = int64_t(m.size());
  Model r(m.size());
  for (int64_t j = 0; j < len; j++) {
    const int64_t from = j - int64_t(n);
    // Sources outside the set give false, so elements shifted past either end are dropped and
    // vacated places come out empty.
    r[size_t(j)] = from >= 0 && from < len && m[size_t(from)];
  }
  return r;
}

// Whole-word operations process the spare bits too: the model covers the
// elements, a word check the spare bits. `op` works on words; on the model
// it is applied to 0/1 values and its bit 0 kept.
typedef uint32_t (*WordOp)(uint32_t, uint32_t);
// Arguments are result, first operand, second operand and word count; every entry must return its
// result pointer.
typedef uint32_t *(*WordEntry)(uint32_t *, const uint32_t *, const uint32_t *, uint16_t);

void check_word_op(std::mt19937 &rng, uint32_t length, WordOp op, WordEntry entry,
                   const char *name) {
  const Model ma = random_model(rng, length), mb = random_model(rng, length);
  const Words a = pack(ma, rng), b = pack(mb, rng);
  const uint32_t n = words_for(length);
  // The result is preset with a pattern so that every word has to be written.
  Words r(n, 0x5A5A5A5Au);
  ASSERT_EQ(entry(r.data(), a.data(), b.data(), uint16_t(n)), r.data()) << name;
  Model want(length);
  // op sees 0 or 1; BIC's ~y of 0 is all ones, which is why only bit 0 is kept.
  for (uint32_t i = 0; i < length; i++) want[i] = op(ma[i], mb[i]) & 1;
  ASSERT_EQ(unpack(r.data(), length), want) << name << " length " << length;
  const uint32_t spare = spare_mask(length);
  // The spare bits of the result must be op of the operands' spare bits, proving whole words are
  // processed.
  ASSERT_EQ(r.back() & spare, op(a.back(), b.back()) & spare) << name << " spare bits";
  Words first = a;  // the result may be either operand
  entry(first.data(), first.data(), b.data(), uint16_t(n));
  ASSERT_EQ(first, r) << name << " into its first operand";
  Words second = b;
  entry(second.data(), a.data(), second.data(), uint16_t(n));
  ASSERT_EQ(second, r) << name << " into its second operand";
}

TEST(LongSets, WordOperationsAgainstModel) {
  std::mt19937 rng(4101);
  for (uint32_t length = 1; length <= 200; length++) {
    for (int trial = 0; trial < 20; trial++) {
      check_word_op(rng, length, [](uint32_t x, uint32_t y) { return x & y; }, KRT_AND, "AND");
      check_word_op(rng, length, [](uint32_t x, uint32_t y) { return x | y; }, KRT_OR, "OR");
      check_word_op(rng, length, [](uint32_t x, uint32_t y) { return x ^ y; }, KRT_XOR, "XOR");
      check_word_op(rng, length, [](uint32_t x, uint32_t y) { return x & ~y; }, KRT_BIC, "BIC");
      const Model ma = random_model(rng, length);
      Words a = pack(ma, rng), r(a.size());
      // COMPLEMENT must invert every bit of every word, spare bits included, as the loop after it
      // checks.
      ASSERT_EQ(KRT_COMPLEMENT(r.data(), a.data(), uint16_t(a.size())), r.data());
      for (size_t i = 0; i < a.size(); i++) ASSERT_EQ(r[i], ~a[i]);
      Model want(length);
      for (uint32_t i = 0; i < length; i++) want[i] = !ma[i];
      ASSERT_EQ(unpack(r.data(), length), want);
      KRT_COMPLEMENT(a.data(), a.data(), uint16_t(a.size()));
      ASSERT_EQ(a, r) << "COMPLEMENT in place";
    }
  }
  // A word count of 0 writes nothing.
  const uint32_t a[1] = {1}, b[1] = {2};
  uint32_t r[1] = {77};
  // Count 0 must leave r at 77 for both entries.
  KRT_OR(r, a, b, 0);
  KRT_COMPLEMENT(r, a, 0);
  EXPECT_EQ(r[0], 77u);
}

TEST(LongSets, ComparisonsAgainstModel) {
  std::mt19937 rng(4102);
  for (uint32_t length = 1; length <= 200; length++) {
    for (int trial = 0; trial < 40; trial++) {
      const Model ma = random_model(rng, length);
      Model mb = ma;
      switch (rng() % 4) {
        case 0:
          mb = random_model(rng, length);
          break;
        case 1:  // one element differs
          mb[rng() % length] = !mb[rng() % length];
          break;
        case 2:  // a superset
          for (uint32_t i = 0; i < length; i++) mb[i] = mb[i] || rng() % 3 == 0;
          break;
        // Fresh packing draws new garbage, so the sets differ only in spare bits and must still
        // compare equal.
        default:  // equal elements, different spare bits
          break;
      }
      const Words a = pack(ma, rng), b = pack(mb, rng);
      bool subset = true;
      for (uint32_t i = 0; i < length; i++) subset = subset && (!ma[i] || mb[i]);
      // Both comparisons take the element count, not the word count, and must look only at element
      // bits.
      ASSERT_EQ(KRT_SET_EQU(a.data(), b.data(), uint16_t(length)), ma == mb) << length;
      ASSERT_EQ(KRT_SET_LEQ(a.data(), b.data(), uint16_t(length)), subset) << length;
    }
  }
}

TEST(LongSets, ElementsAndRangesAgainstModel) {
  std::mt19937 rng(4103);
  for (uint32_t length = 1; length <= 200; length++) {
    for (int trial = 0; trial < 30; trial++) {
      Model m = random_model(rng, length);
      Words w = pack(m, rng);
      // Kept to prove that INCL, EXCL and LONGSET never write spare bits.
      const uint32_t spare = w.back() & spare_mask(length);
      const uint16_t len = uint16_t(length);

      // Elements up to length + 39 are asked, so INL must answer false beyond the length rather
      // than trap.
      const uint32_t e = rng() % (length + 40);
      ASSERT_EQ(KRT_INL(e, len, w.data()), e < length && m[e]);

      const uint32_t in = rng() % length;
      KRT_INCL(w.data(), in, len);
      m[in] = true;
      const uint32_t out = rng() % length;
      KRT_EXCL(w.data(), out, len);
      m[out] = false;

      uint32_t from = rng() % length, to = rng() % length;
      // After the swap from ≤ to, both inside the set: a valid range.
      if (from > to) std::swap(from, to);
      KRT_LONGSET(w.data(), from, to, len);
      for (uint32_t i = from; i <= to; i++) m[i] = true;
      ASSERT_EQ(unpack(w.data(), length), m) << length;
      ASSERT_EQ(w.back() & spare_mask(length), spare) << "spare bits touched";

      // Out of bounds: trap 1, set unchanged.
      const Words before = w;
      // The lambdas copy only a raw pointer and integers, since a trap longjmps past them and they
      // must own nothing with a destructor.
      uint32_t *p = w.data();
      // Always at least length, so always out of bounds.
      const uint32_t big = length + rng() % 1000;
      EXPECT_EQ(trap_of([=] { KRT_INCL(p, big, len); }), KRT_TRAP_rangeException);
      EXPECT_EQ(trap_of([=] { KRT_EXCL(p, big, len); }), KRT_TRAP_rangeException);
      EXPECT_EQ(trap_of([=] { KRT_LONGSET(p, from, big, len); }), KRT_TRAP_rangeException);
      EXPECT_EQ(trap_of([=] { KRT_LONGSET(p, big, big, len); }), KRT_TRAP_rangeException);
      // A reversed range exists only when from < to; from == to is a valid one-element range.
      if (from < to) {
        EXPECT_EQ(trap_of([=] { KRT_LONGSET(p, to, from, len); }), KRT_TRAP_rangeException);
      }
      // Trapping calls must leave every word, spare bits included, as it was.
      ASSERT_EQ(w, before);
    }
  }
}

template <class Entry, class Oracle>
void check_move(std::mt19937 &rng, uint32_t length, Entry entry, Oracle oracle, const char *name) {
  const Model m = random_model(rng, length);
  const Words w = pack(m, rng);
  const int32_t n = random_count(rng, length);
  const Model want = oracle(m, n);
  // Result preset with a pattern; its spare bits must still come out 0 while the source's hold
  // garbage.
  Words r(w.size(), 0xA5A5A5A5u);
  // The length goes in as int16_t, and 200 fits; the count is the full int32_t from random_count.
  ASSERT_EQ(entry(r.data(), w.data(), int16_t(length), n), r.data());
  ASSERT_EQ(unpack(r.data(), length), want) << name << " length " << length << " count " << n;
  ASSERT_EQ(r.back() & spare_mask(length), 0u) << name << " clears the result";
  ASSERT_EQ(unpack(w.data(), length), m) << name << " changed its operand";
  Words alias = w;  // the result is the operand itself
  // Running with result and operand the same array must give the same words as the separate run.
  ASSERT_EQ(entry(alias.data(), alias.data(), int16_t(length), n), alias.data());
  ASSERT_EQ(alias, r) << name << " aliased, length " << length << " count " << n;
}

TEST(LongSets, RotationAndShiftAgainstModel) {
  std::mt19937 rng(4104);
  for (uint32_t length = 1; length <= 200; length++) {
    for (int trial = 0; trial < 30; trial++) {
      check_move(rng, length, KRT_ROTL, rotated, "ROTL");
      check_move(rng, length, KRT_LSHL, shifted, "LSHL");
    }
  }
}

TEST(LongSets, EdgeCases) {
  // 40-element sets differing only in element 40 (beyond the length).
  uint32_t a[2] = {0x1234u, 0x00FFu}, b[2] = {0x1234u, 0x01FFu};
  EXPECT_EQ(KRT_SET_EQU(a, b, 40), 1);
  EXPECT_EQ(KRT_SET_EQU(a, b, 41), 0);
  // Complement then compare with the true length ignores the spare bits.
  uint32_t c[2], d[2] = {0xFFFFEDCBu, 0x12345600u};  // spare bits differ
  // c becomes {0xFFFFEDCB, 0xFFFFFF00}; word 1's element bits 0 to 7 are 0 in both c and d, only
  // the spare bits differ.
  KRT_COMPLEMENT(c, a, 2);
  EXPECT_EQ(KRT_SET_EQU(c, d, 40), 1);
  EXPECT_EQ(KRT_SET_LEQ(c, d, 40), 1);
  // A 70-element set shifted by 65: element 4 to 69, element 5 dropped.
  uint32_t s[3] = {(1u << 4) | (1u << 5), 0, 0}, t[3];
  KRT_LSHL(t, s, 70, 65);
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[1], 0u);
  EXPECT_EQ(t[2], 1u << 5);
  // LONGSET(30, 33) over a 64-element set keeps the other bits.
  uint32_t l[2] = {0x100u, 0x100u};
  // Elements 30 and 31 set the top bits of word 0 (0xC0000000); 32 and 33 set bits 0 and 1 of word
  // 1 (0x103 with the old 0x100).
  KRT_LONGSET(l, 30, 33, 64);
  EXPECT_EQ(l[0], 0xC0000100u);
  EXPECT_EQ(l[1], 0x103u);
  // Lengths above 32767 arrive sign-extended, as no elements: nothing happens.
  uint32_t z[1] = {9};
  // The call must return its result pointer and leave the set as it was.
  EXPECT_EQ(KRT_ROTL(z, z, int16_t(-1), 3), z);
  EXPECT_EQ(KRT_LSHL(z, z, int16_t(-1), 3), z);
  EXPECT_EQ(z[0], 9u);
}

// ---- One-word sets ----

uint32_t word_of(const Model &m) {
  // Element i to bit i; lengths here are at most 32.
  uint32_t w = 0;
  for (size_t i = 0; i < m.size(); i++)
    if (m[i]) w |= 1u << i;
  return w;
}

TEST(WordSets, RotationAndShiftAgainstModel) {
  std::mt19937 rng(4105);
  for (uint32_t length = 1; length <= 32; length++) {
    for (int trial = 0; trial < 2000; trial++) {
      const Model m = random_model(rng, length);
      const uint32_t x = word_of(m);  // clean: no bits above the length
      const int32_t n = random_count(rng, length);
      // With a clean word, ROT and LSH must match the long-set oracles exactly, no bits above the
      // length.
      ASSERT_EQ(KRT_ROT(x, uint16_t(length), n), word_of(rotated(m, n)))
          << "ROT length " << length << " count " << n;
      ASSERT_EQ(KRT_LSH(x, uint16_t(length), n), word_of(shifted(m, n)))
          << "LSH length " << length << " count " << n;
      const uint32_t e = rng() % 64;
      // Elements up to 63 are asked, so any element at or past the length, even beyond bit 31,
      // must answer false.
      ASSERT_EQ(KRT_IN(e, uint16_t(length), x), e < length && m[e]);
    }
  }
}

TEST(WordSets, RangesAgainstModel) {
  for (uint32_t length = 1; length <= 32; length++)
    for (uint32_t from = 0; from < 34; from++)
      for (uint32_t to = 0; to < 34; to++) {
        // from and to run to 33 so that out-of-length values are hit even at length 32; any
        // reversed or out-of-length range must raise the range trap.
        if (from > to || from >= length || to >= length) {
          ASSERT_EQ(trap_of([=] { KRT_SET(from, to, uint16_t(length)); }),
                    KRT_TRAP_rangeException);
          continue;
        }
        Model m(32);
        for (uint32_t i = from; i <= to; i++) m[i] = true;
        ASSERT_EQ(KRT_SET(from, to, uint16_t(length)), word_of(m)) << from << ".." << to;
      }
}

TEST(WordSets, AshAgainstModel) {
  std::mt19937 rng(4106);
  for (int trial = 0; trial < 200000; trial++) {
    const int32_t x = int32_t(rng());
    // A quarter of the counts span the whole int32_t range; the rest lie in -64 to 64.
    const int32_t n = trial % 4 == 0 ? int32_t(rng()) : int32_t(rng() % 129) - 64;
    int64_t want;
    if (n >= 0) {
      // Left shifts use the count mod 32, so ASH(1, 33) is 2; the shift is done unsigned to avoid
      // signed overflow.
      want = int32_t(uint32_t(uint64_t(int64_t(x)) << (n % 32)));
    } else {
      const int64_t s = (-int64_t(n)) % 32;
      const int64_t p = int64_t(1) << s;  // floor division by 2^s
      // Right shifts round toward minus infinity: x = -7, s = 1 gives mod 1 and (-8)/2 = -4. For n
      // = INT32_MIN the magnitude 2^31 mod 32 is 0, so x is expected unchanged.
      want = (int64_t(x) - mod(int64_t(x), p)) / p;
    }
    ASSERT_EQ(KRT_ASH(x, n), want) << x << " by " << n;
  }
}

TEST(WordSets, EdgeCases) {
  EXPECT_EQ(KRT_SET(0, 31, 32), 0xFFFFFFFFu);
  EXPECT_EQ(trap_of([] { KRT_SET(3, 2, 32); }), KRT_TRAP_rangeException);
  EXPECT_EQ(trap_of([] { KRT_SET(5, 5, 5); }), KRT_TRAP_rangeException);
  EXPECT_EQ(KRT_IN(40, 32, 0xFFFFFFFFu), 0);
  // Count -1 over 8 elements moves element 0 to 7; count 9 acts as 1.
  EXPECT_EQ(KRT_ROT(1, 8, -1), 128u);
  EXPECT_EQ(KRT_ROT(1, 8, 9), 2u);
  EXPECT_EQ(KRT_ROT(0x80000001u, 32, 0), 0x80000001u);
  // A shift by the whole length either way clears every element.
  EXPECT_EQ(KRT_LSH(0xFF, 8, 8), 0u);
  EXPECT_EQ(KRT_LSH(0xFF, 8, -8), 0u);
  EXPECT_EQ(KRT_ASH(-8, -1), -4);
  EXPECT_EQ(KRT_ASH(1, 33), 2);
}

TEST(WordSets, Protection) {
  KRT_Coroutine *co = KRT_GetCurrent();
  const int16_t saved = co->protection;
  // protection is an int16_t; KRT_PROT must return it unchanged, negative and at its maximum, and
  // the saved value is restored so later tests are not affected.
  co->protection = -5;
  EXPECT_EQ(KRT_PROT(), -5);
  co->protection = 32767;
  EXPECT_EQ(KRT_PROT(), 32767);
  co->protection = saved;
}

}  // namespace
