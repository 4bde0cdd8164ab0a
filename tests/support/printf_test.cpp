// Printf_sprintf, the formatter of the diagnostic dumps: widths and
// precisions past every limit, the smallest destinations, formats that end
// by their length rather than a NUL, argument records shorter than the
// format asks for; each destination lies between guard bytes that must stay
// untouched. Random formats are checked against the model of
// printf_model.h.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "krt_iso.h"
#include "printf_model.h"

namespace {

// Bytes of '#' on each side of the destination. A write outside the capacity changes one of them,
// so the comparison with guarded fails.
constexpr uint32_t kGuard = 16;

// Appends each value as 4 bytes in host byte order, giving the argument record the formatter reads
// word by word. words({5}) is 4 bytes and words({}) is empty.
std::string words(std::initializer_list<uint32_t> list) {
  std::string record;
  for (uint32_t w : list) record.append(reinterpret_cast<const char *>(&w), 4);
  return record;
}

// The text's pointer cut to 32 bits, the form in which a %s argument goes into a record word.
uint32_t address(const char *text) { return uint32_t(reinterpret_cast<uintptr_t>(text)); }

// The inputs of one formatter call. run copies format and record into separate buffers of exactly
// their sizes.
struct Call {
  std::string format;  // the whole array, which may hold no NUL
  uint32_t length;     // the element count passed with it
  std::string record;
  uint32_t misalign;   // bytes in front of the record in its buffer
  // Bytes the destination may take, terminator included; with 0 the formatter writes nothing at
  // all, not even a NUL.
  uint32_t capacity;
};

// The destination with its guards after the call, every byte '#' before.
std::string run(const Call &c) {
  // Capacity bytes between two guards, all '#'; the destination starts kGuard bytes in.
  std::string buffer(kGuard + c.capacity + kGuard, '#');
  // An exact-size copy with no NUL added, so the formatter has to stop by the length or by a NUL
  // inside the array.
  std::vector<char> format(c.format.begin(), c.format.end());
  // The misalign bytes in front are zero, so the record's first word can start at any byte offset.
  std::vector<char> record(c.misalign + c.record.size());
  if (!c.record.empty()) memcpy(record.data() + c.misalign, c.record.data(), c.record.size());
  // An empty format or record is passed as a null pointer, so the 'no format, no record' case
  // gives null with length 0 and record size 0.
  Printf_sprintf(buffer.data() + kGuard, c.capacity, format.empty() ? nullptr : format.data(), c.length,
                 c.record.empty() ? nullptr : record.data() + c.misalign, uint32_t(c.record.size()));
  return buffer;
}

// The buffer expected after a call: guard, the written bytes, '#' for the unwritten rest of the
// capacity, guard. written must not be longer than capacity; capacity 8 with "abc" plus NUL leaves
// 4 '#'.
std::string guarded(const std::string &written, uint32_t capacity) {
  const std::string guard(kGuard, '#');
  return guard + written + std::string(capacity - written.size(), '#') + guard;
}

// A one-byte string holding NUL: the terminator at the end of each expectation, and an early end
// inserted into random formats.
const std::string z(1, '\0');

}  // namespace

TEST(Printf, Bounds) {
  struct Case {
    const char *what;
    Call call;
    std::string written;  // the destination's first bytes afterwards
  };
  // f is cut by the length 5 in the middle of "%-5d". nul_inside holds 'a', '%', NUL, 'z', 'z', so
  // the NUL ends it inside a directive.
  const std::string f = "ab%-5dZZ", nul_inside("a%\0zz", 5);
  // Width 2^31 in "%2147483648u|" gives 255 spaces and "0", capped at 256, then '|' and NUL. In
  // the huge case the precision capped at 100 gives 98 zeros and "ff", and 156 spaces pad the
  // field to 256. With capacity 16, output stops after 15 bytes and the NUL follows. Missing words
  // read as zero or empty: %s prints nothing, %x prints 0, %3u prints "  0".
  const Case cases[] = {
      {"width 2^32-1", {"xx%4294967295d", 14, words({7}), 0, 16}, "xx" + std::string(13, ' ') + z},
      {"left, width 2^32-1", {"%-4294967295d|", 14, words({7}), 0, 16}, "7" + std::string(14, ' ') + z},
      {"two widths of 2^31", {"%2147483648d%2147483648d", 24, words({1, 2}), 0, 16}, std::string(15, ' ') + z},
      {"width 2^31 is capped at 256", {"%2147483648u|", 13, words({0}), 0, 300}, std::string(255, ' ') + "0|" + z},
      {"width past 2^32 is capped", {"%4294967306d|", 13, words({7}), 0, 300}, std::string(255, ' ') + "7|" + z},
      {"precision 2^32-1 is capped at 100", {"%.4294967295d", 13, words({7}), 0, 128}, std::string(99, '0') + "7" + z},
      {"width and precision huge",
       {"%99999999999.99999999999x", 25, words({0xff}), 0, 400},
       std::string(156, ' ') + std::string(98, '0') + "ff" + z},
      {"precision of a text past 2^32", {"[%.4294967296s]", 15, words({address("word")}), 0, 16}, "[word]" + z},
      {"capacity 1, width 2^32-1", {"x%4294967295d", 13, words({7}), 0, 1}, z},
      {"capacity 1", {"abc", 3, "", 0, 1}, z},
      {"capacity 0", {"abc", 3, "", 0, 0}, ""},
      {"capacity 0, width 2^32-1", {"%4294967295d", 12, words({7}), 0, 0}, ""},
      {"no format, no record", {"", 0, "", 0, 4}, z},
      {"the length ends the format", {"abcdef", 3, "", 0, 8}, "abc" + z},
      {"the length ends it inside a directive", {f, 5, words({7}), 0, 16}, "ab%-5" + z},
      {"a NUL ends it inside a directive", {nul_inside, 5, words({7}), 0, 16}, "a%" + z},
      {"too few arguments", {"%d|%s|%x|%3u", 12, words({5}), 0, 16}, "5||0|  0" + z},
      {"a part word is missing; any alignment",
       {"%d|%d", 5, words({5}) + std::string(2, '\x7f'), 1, 16},
       "5|0" + z},
      {"sign before zeros; precision", {"%05d|%-05d|%.3d", 15, words({uint32_t(-5), uint32_t(-5), uint32_t(-5)}), 0, 32},
       "-0005|-5   |-005" + z},
      {"unknown directive stands; %% takes no flags", {"%-5q|%5%|%d", 11, words({3}), 0, 16}, "%-5q|%|3" + z},
      {"line ends", {"a\\nb\\", 5, "", 0, 8}, "a\nb\\" + z},
  };
  for (const Case &c : cases) {
    // The whole buffer is compared, guards included, so a stray write on either side fails here.
    EXPECT_EQ(run(c.call), guarded(c.written, c.call.capacity)) << c.what;
  }
  // A destination of capacity 0 need not exist.
  Printf_sprintf(nullptr, 0, "%4294967295d", 12, nullptr, 0);
}

// Random formats, lengths, records, alignments and capacities, checked against printf_model.
TEST(Printf, AgreesWithModel) {
  // A fixed seed, so a failing case comes back on each run.
  std::mt19937 rng(20260331);
  // '%' is in the alphabet three times so that directives come often. 'q' is an unknown directive,
  // and the backslash with 'n' gives the line-end escapes.
  const char alphabet[] = "%%%-0123456789.dusxXcq\\nab ";
  // The %s arguments: null, empty, one character, and longer.
  const char *texts[] = {nullptr, "", "x", "words and more words"};
  for (int k = 0; k < 20000; k++) {
    Call c;
    // Up to 23 characters.
    for (size_t n = rng() % 24; n > 0; n--) c.format += alphabet[rng() % (sizeof alphabet - 1)];
    // A random decimal number with "0000" after it, giving widths and precisions far past 2^32.
    if (rng() % 8 == 0) c.format.insert(rng() % (c.format.size() + 1), std::to_string(rng()) + "0000");
    if (rng() % 8 == 0) c.format.insert(rng() % (c.format.size() + 1), z);
    // The size minus 0, 1 or 2, reduced modulo the size so that it stays below it. A 1-character
    // format always keeps length 1.
    c.length = uint32_t(c.format.size() - (c.format.empty() ? 0 : rng() % 3 % c.format.size()));
    std::string kinds;
    // Called with an empty record only for kinds, from which the loop below learns which argument
    // words must be text addresses.
    printf_model::text(c.format, c.length, words({}), &kinds);
    // One word more than the format asks for; kinds[kinds.size()] reads the string's terminating
    // NUL, which is no 's'.
    for (size_t i = 0; i < kinds.size() + 1; i++) {
      const uint32_t v = rng();
      // A text address for an 's'. Otherwise about a third of the words are small values 0..9, and
      // the rest are full random words.
      c.record += words({kinds[i] == 's' ? address(texts[v % 4]) : v % 3 == 0 ? v % 10 : v});
    }
    // Cuts the record to any length, often mid-word, so that arguments run short.
    c.record.resize(rng() % (c.record.size() + 1));
    c.misalign = rng() % 4;
    // A third of the capacities are 0..3, the smallest destinations; the others are below 400.
    c.capacity = rng() % 3 == 0 ? rng() % 4 : rng() % 400;
    // What the model says the formatter produces; destination then fits it into the capacity,
    // starting from all '#'.
    const std::string want = printf_model::text(c.format, c.length, c.record);
    const std::string before(c.capacity, '#');
    ASSERT_EQ(run(c), guarded(printf_model::destination(before, want), c.capacity))
        << '"' << c.format << "\" length " << c.length << " capacity " << c.capacity;
  }
}
