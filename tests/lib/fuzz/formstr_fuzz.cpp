// libFuzzer target of FormStr. The first byte chooses:
// - FormStr_iscan on a start position and a source array of exactly its
//   size; the result must agree with the model;
// - FormStr_print of a format from the input (an array of exactly its size)
//   with an argument list of zeros (so %s reads no address) into an array
//   of exactly its size: the text must be the start of the same output into
//   a large array, ended by NUL, and nothing may be written outside.
#include <vector>

#include "lib/models.h"
#include "fuzz_input.h"
#include "krt_lib.h"

namespace {

void scan(FuzzInput &in) {
  const uint32_t position = in.byte() % 40;
  const std::string source = in.take(64);
  if (source.empty()) return;
  HeapArray s(source);
  int32_t number = 12345;
  uint32_t pos = position;
  KRT_BOOLEAN done = 7;
  FormStr_iscan(&number, s.data, s.length, &pos, &done);
  const models::Scan want = models::scan(source, position, 12345);
  if (number != want.number || pos != want.position || done != (want.done ? 1 : 0)) abort();
}

void print(FuzzInput &in) {
  const uint32_t args_size = in.byte() % 64, capacity = 1 + in.byte() % 40;
  const std::string format = in.take(64);
  HeapArray f(format), dest(std::string(capacity, '~')), args(std::string(args_size, '\0'));
  static char large[1 << 16];
  FormStr_print(large, sizeof large, f.data, f.length, args_size ? args.data : nullptr, args_size);
  FormStr_print(dest.data, dest.length, f.data, f.length, args_size ? args.data : nullptr, args_size);
  const size_t n = strnlen(large, sizeof large);
  const size_t kept = n < capacity - 1 ? n : capacity - 1;
  if (memcmp(dest.data, large, kept) != 0 || dest.data[kept] != '\0') abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in{data, size};
  if (in.byte() % 2 == 0) scan(in);
  else print(in);
  return 0;
}
