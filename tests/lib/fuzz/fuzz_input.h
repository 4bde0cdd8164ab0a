// Reading a fuzzer's input: numbers from its head, arrays of exactly the
// requested size on the heap, so that the sanitizer sees any access past
// them.
#ifndef FUZZ_INPUT_H
#define FUZZ_INPUT_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

struct FuzzInput {
  const uint8_t *data;
  size_t size;
  uint8_t byte() {
    if (size == 0) return 0;
    size--;
    return *data++;
  }
  // Up to n bytes of the input as an array of their own.
  std::string take(size_t n) {
    n = n < size ? n : size;
    std::string s(reinterpret_cast<const char *>(data), n);
    data += n;
    size -= n;
    return s;
  }
};

// A heap array holding exactly the bytes of s (one byte when s is empty,
// since the languages have no empty arrays).
struct HeapArray {
  char *data;
  uint32_t length;
  explicit HeapArray(const std::string &s) : length(s.empty() ? 1 : uint32_t(s.size())) {
    data = static_cast<char *>(malloc(length));
    if (s.empty()) data[0] = '\0';
    else memcpy(data, s.data(), length);
  }
  ~HeapArray() { free(data); }
  HeapArray(const HeapArray &) = delete;
  HeapArray &operator=(const HeapArray &) = delete;
  std::string whole() const { return std::string(data, length); }
};

#endif
