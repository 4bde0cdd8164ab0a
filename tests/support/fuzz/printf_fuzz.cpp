// libFuzzer target of Printf_sprintf. The input gives the capacity, the
// record's size and alignment, how much shorter than its array the format's
// length is, a text for the %s conversions, the format and the argument
// words. Format, text and record are arrays of exactly their size (so that
// AddressSanitizer sees a read past one); the destination lies between
// guard bytes. The whole buffer afterwards must be what the model of
// printf_model.h says: the text cut to the capacity, a NUL, the old bytes.
#include <vector>

#include "lib/fuzz/fuzz_input.h"
#include "support/printf_model.h"
#include "krt_iso.h"

namespace {

constexpr uint32_t kGuard = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in{data, size};
  const uint32_t capacity = (uint32_t(in.byte()) << 8 | in.byte()) % 600;
  const uint32_t record_size = in.byte() % 64;
  const uint8_t shape = in.byte();
  const uint32_t misalign = shape % 4, shorter = shape / 4 % 4;
  const bool no_destination = shape & 16;
  const std::string text_bytes = in.take(in.byte() % 24);
  const std::string format = in.take(in.byte() % 96);

  HeapArray f(format), text(text_bytes.substr(0, text_bytes.find('\0')) + std::string(1, '\0'));
  const uint32_t length = format.empty() ? 0 : f.length - (shorter < f.length ? shorter : f.length);
  std::string kinds;
  printf_model::text(format, length, "", &kinds);
  std::string record;
  for (size_t k = 0; record.size() < record_size; k++) {
    uint32_t v = 0;
    for (int b = 0; b < 4; b++) v = v << 8 | in.byte();
    if (k < kinds.size() && kinds[k] == 's') v = v & 1 ? uint32_t(uintptr_t(text.data)) : 0;
    record.append(reinterpret_cast<const char *>(&v), 4);
  }
  record.resize(record_size);
  std::vector<char> record_array(misalign + record_size);
  if (record_size > 0) memcpy(record_array.data() + misalign, record.data(), record_size);
  char *args = record_size == 0 ? nullptr : record_array.data() + misalign;

  std::string buffer(kGuard + capacity + kGuard, '\0');
  for (size_t i = 0; i < buffer.size(); i++) buffer[i] = char(0xA5 ^ i);
  const std::string before = buffer;
  char *dest = capacity == 0 && no_destination ? nullptr : buffer.data() + kGuard;
  Printf_sprintf(dest, capacity, format.empty() ? nullptr : f.data, length, args, record_size);

  const std::string want = before.substr(0, kGuard) +
                           printf_model::destination(before.substr(kGuard, capacity),
                                                     printf_model::text(format, length, record)) +
                           before.substr(kGuard + capacity);
  if (buffer != want) abort();
  return 0;
}
