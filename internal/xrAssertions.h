// The memory manager's assertions as the library raises them. Two codes
// stand for two checks each, so a raise names its check, not its code: the
// message then carries the check's text from KRT_ASSERTIONS after the usual
// "ASSERT(FALSE, code)", and the number stays the code.
#pragma once

#include "krt_rts.h"

namespace krt {

enum class Assertion {
#define KRT_ASSERTION_CHECK(name, code, text) name,
  KRT_ASSERTIONS(KRT_ASSERTION_CHECK)
#undef KRT_ASSERTION_CHECK
};

// Raises the check's code from the assertion source, as KRT_ASSERT_F does,
// with the message "ASSERT(FALSE, code): text".
[[noreturn]] void assertion_failed(Assertion check);

}  // namespace krt
