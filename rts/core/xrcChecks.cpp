// Run-time checks of indices, ranges, signs and NIL. A passing check returns
// the checked value so the call can stand inside an expression; a failing one
// raises its trap and does not return.
#include "krt_rts.h"

extern "C" {

uint32_t KRT_CHKINX_F(uint32_t index, uint32_t length) {
  if (index >= (length & 0xFFFF)) KRT_TRAP_F(KRT_TRAP_indexException);
  return index & 0xFFFF;
}

uint32_t KRT_CHKINXL_F(uint32_t index, uint32_t length) {
  if (index >= length) KRT_TRAP_F(KRT_TRAP_indexException);
  return index;
}

int32_t KRT_CHKS_F(int32_t value) {
  if (int16_t(value) < 0) KRT_TRAP_F(KRT_TRAP_rangeException);
  return value;
}

int32_t KRT_CHKSL_F(int32_t value) {
  if (value < 0) KRT_TRAP_F(KRT_TRAP_rangeException);
  return value;
}

int32_t KRT_CHK_F(int32_t value, int32_t low, int32_t high) {
  const int16_t v = int16_t(value);
  if (v < int16_t(low) || v > int16_t(high)) KRT_TRAP_F(KRT_TRAP_rangeException);
  return value;
}

int32_t KRT_CHKL_F(int32_t value, int32_t low, int32_t high) {
  if (value < low || value > high) KRT_TRAP_F(KRT_TRAP_rangeException);
  return value;
}

uint32_t KRT_CHKU_F(uint32_t value, uint32_t low, uint32_t high) {
  const uint16_t v = uint16_t(value);
  if (v < uint16_t(low) || v > uint16_t(high)) KRT_TRAP_F(KRT_TRAP_rangeException);
  return value;
}

uint32_t KRT_CHKUL_F(uint32_t value, uint32_t low, uint32_t high) {
  if (value < low || value > high) KRT_TRAP_F(KRT_TRAP_rangeException);
  return value;
}

void *KRT_CHKNIL_F(void *pointer) {
  if (pointer == nullptr) KRT_TRAP_F(KRT_TRAP_invalidLocation);
  return pointer;
}

KRT_PROC KRT_CHKPROC_F(KRT_PROC proc) {
  if (proc == nullptr) KRT_TRAP_F(KRT_TRAP_invalidLocation);
  return proc;
}

}  // extern "C"
