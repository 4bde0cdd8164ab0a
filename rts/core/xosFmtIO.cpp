// Console output of texts and unsigned numbers with field widths. No
// allocation and no formatting engine: the reports that use it must work when
// the heap is exhausted.
#include "krt_rts.h"

extern "C" {

static const char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

static void outs(const char *text, uint32_t length) {
  if (length != 0) KRT_StdOut(text, length);
}

// Writes `count` blanks, eight at a time while more than `chunk_above` remain.
static void pad(uint32_t count, uint32_t chunk_above) {
  while (count > chunk_above) {
    outs(blanks, 8);
    count -= 8;
  }
  outs(blanks, count);
}

void KRT_DecToStr(char *buffer, uint32_t *position, uint32_t value) {
  uint32_t divisor = 1000000000, count = 10;
  while (divisor > value) {
    divisor /= 10;
    count--;
  }
  if (count == 0) count = 1;
  uint32_t pos = *position;
  for (uint32_t i = count; i-- > 0;) {
    buffer[pos + i] = char('0' + value % 10);
    value /= 10;
  }
  *position = pos + count;
}

void KRT_HexToStr(char *buffer, uint32_t *position, uint32_t value) {
  static const char digits[] = "0123456789ABCDEF";
  uint32_t pos = *position;
  for (int i = 0; i < 8; i++) buffer[pos + i] = digits[(value >> (28 - 4 * i)) & 0xF];
  *position = pos + 8;
}

void KRT_StdOutS(const char *text, uint32_t width) {
  uint32_t n = 0;
  while (text[n] != '\0') n++;
  outs(text, n);
  if (width <= n) return;
  pad(width - n, 8);
}

void KRT_StdOutD(uint32_t value, uint32_t width) {
  char buffer[12];
  uint32_t n = 0;
  KRT_DecToStr(buffer, &n, value);
  if (width > n) pad(width - n, 8);
  outs(buffer, n);
}

void KRT_StdOutH(uint32_t value, uint32_t width) {
  char buffer[8];
  uint32_t n = 0;
  KRT_HexToStr(buffer, &n, value);
  if (width > 8) pad(width - 8, 8);
  outs(buffer, 8);
}

}  // extern "C"
