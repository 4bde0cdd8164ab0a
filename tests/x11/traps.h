// Whether a call ends in a given trap, caught in a protected block.
#pragma once

#include "catch_trap.h"

inline bool raises(int32_t expected, void (*call)()) {
  int32_t number = -1;
  int caught = catch_trap([](void *f) { reinterpret_cast<void (*)()>(f)(); }, reinterpret_cast<void *>(call),
                          &number, nullptr);
  return caught == 1 && number == expected;
}

inline bool raises_nil(void (*call)()) { return raises(KRT_TRAP_invalidLocation, call); }
