// Queries a handler makes about the exception it handles: whether it is a
// run-time-system exception or a failed assertion, which one, and the
// assertion's code. Misuse raises exception 14 from the run-time source.
#include "krt_iso.h"
#include "krt_rts.h"

extern "C" {

static EXCEPTIONS_ExceptionSource rts = nullptr;
static EXCEPTIONS_ExceptionSource assert_source = nullptr;
static bool initialised = false;

enum { XEXCEPTIONS_Fault = KRT_TRAP_exException };

// Each message's length counts its NUL.
#define FAULT(text) EXCEPTIONS_RAISE(rts, XEXCEPTIONS_Fault, text, sizeof(text))

KRT_BOOLEAN XEXCEPTIONS_IsRTSException(void) {
  return EXCEPTIONS_IsCurrentSource(rts) && EXCEPTIONS_CurrentNumber(rts) > KRT_TRAP_LAST_ISO;
}

uint32_t XEXCEPTIONS_RTSException(void) {
  if (!EXCEPTIONS_IsExceptionalExecut()) FAULT("Not an exceptional execution");
  if (!EXCEPTIONS_IsCurrentSource(rts)) FAULT("Not an RTS exception source");
  const uint32_t n = EXCEPTIONS_CurrentNumber(rts);
  if (n <= KRT_TRAP_LAST_ISO) FAULT("Not an RTS exception");
  switch (n) {
    case KRT_TRAP_guard: return 0;
    case KRT_TRAP_noMemory: return 1;
    case KRT_TRAP_typeCast: return 2;
    case KRT_TRAP_userBreak: return 3;
    case KRT_TRAP_unloadedDLL: return 4;
    default: return 5;
  }
}

KRT_BOOLEAN XEXCEPTIONS_IsAssertException(void) { return EXCEPTIONS_IsCurrentSource(assert_source); }

int32_t XEXCEPTIONS_AssertCode(void) {
  if (!EXCEPTIONS_IsExceptionalExecut()) FAULT("Not an exceptional execution");
  if (!EXCEPTIONS_IsCurrentSource(assert_source)) FAULT("Not an ASSERT exception source");
  return int32_t(EXCEPTIONS_CurrentNumber(assert_source));
}

void XEXCEPTIONS_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  M2EXCEPTION_BEGIN();
  EXCEPTIONS_BEGIN();
  rts = KRT_rtsSource;
  assert_source = KRT_assertSrc;
}

}  // extern "C"
