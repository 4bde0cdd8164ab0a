// xFilePos: conversions between whole numbers and 64-bit file positions.
// The conversions to whole numbers store the low word also when the
// position does not fit, and say so through their result.
#include "krt_channels.h"
#include "krt_rts.h"

namespace {

bool initialised = false;

}  // namespace

extern "C" {

void xFilePos_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  RndFile_BEGIN();
}

RndFile_FilePos xFilePos_CardToPos(uint32_t value) {
  RndFile_FilePos p;
  KRT_CARDTO64(&p, value);
  return p;
}

RndFile_FilePos xFilePos_IntToPos(int32_t value) {
  RndFile_FilePos p;
  KRT_INTTO64(&p, value);
  return p;
}

KRT_BOOLEAN xFilePos_PosToInt(int32_t *value, RndFile_FilePos position) {
  return !KRT_64TOINT(value, position.low, position.high);
}

KRT_BOOLEAN xFilePos_PosToCard(uint32_t *value, RndFile_FilePos position) {
  return !KRT_64TOCARD(value, position.low, position.high);
}

}  // extern "C"
