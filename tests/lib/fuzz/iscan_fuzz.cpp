// libFuzzer target of FormStr_iscan: the input is a start position and a
// source array of exactly its size; the result must agree with the model.
#include "../models.h"
#include "fuzz_input.h"
#include "krt_lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in{data, size};
  const uint32_t position = in.byte() % 40;
  const std::string source = in.take(64);
  if (source.empty()) return 0;
  HeapArray s(source);
  int32_t number = 12345;
  uint32_t pos = position;
  KRT_BOOLEAN done = 7;
  FormStr_iscan(&number, s.data, s.length, &pos, &done);
  const models::Scan want = models::scan(source, position, 12345);
  if (number != want.number || pos != want.position || done != (want.done ? 1 : 0)) abort();
  return 0;
}
