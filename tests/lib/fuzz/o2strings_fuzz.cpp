// libFuzzer target of the O2Strings operations: the input chooses the
// operation, the position and count, the capacities and the contents of a
// source and a destination array, each of exactly its size. The result
// must agree with the model.
#include "lib/models.h"
#include "fuzz_input.h"
#include "krt_lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in{data, size};
  const models::Op op = models::Op(in.byte() % models::kOps);
  const int32_t pos = int8_t(in.byte()), n = int8_t(in.byte());
  const size_t dcap = 1 + in.byte() % 48, scap = 1 + in.byte() % 48;
  std::string d = in.take(dcap), s = in.take(scap);
  d.resize(dcap, '\0');
  s.resize(scap, '\0');
  HeapArray dest(d), source(s);
  const std::string want = models::o2(op, d, s, pos, n);
  switch (op) {
    case models::kInsert: O2Strings_Insert(source.data, source.length, pos, dest.data, dest.length); break;
    case models::kAppend: O2Strings_Append(source.data, source.length, dest.data, dest.length); break;
    case models::kDelete: O2Strings_Delete(dest.data, dest.length, pos, n); break;
    case models::kReplace: O2Strings_Replace(source.data, source.length, pos, dest.data, dest.length); break;
    case models::kExtract: O2Strings_Extract(source.data, source.length, pos, n, dest.data, dest.length); break;
    case models::kPos:
      if (O2Strings_Pos(source.data, source.length, dest.data, dest.length, pos) != models::o2_pos(s, d, pos))
        abort();
      break;
    case models::kCap: O2Strings_Cap(dest.data, dest.length); break;
    default: break;
  }
  if (dest.whole() != want) abort();
  // The same array as source and destination.
  HeapArray both(d);
  if (op == models::kInsert) {
    O2Strings_Insert(both.data, both.length, pos, both.data, both.length);
    if (both.whole() != models::o2(op, d, d, pos, n)) abort();
  }
  return 0;
}
