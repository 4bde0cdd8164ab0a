// Exception sources and the queries about the exception being handled, over
// the handler frames of the running coroutine. A coroutine is in exceptional
// execution while one of its frames holds a caught exception (state raised);
// the innermost such frame names the current exception.
#include <stdlib.h>

#include "krt_iso.h"
#include "krt_rts.h"

namespace {

KRT_XHandler *handling_frame() {
  KRT_Coroutine *co = KRT_GetCurrent();
  if (co == nullptr) return nullptr;
  for (KRT_XHandler *f = co->handler_head; f != nullptr; f = f->next)
    if (f->state == KRT_XRAISED) return f;
  return nullptr;
}

// Sources are allocated while modules initialise; a fixed pool serves the
// usual number of them without the heap.
enum { POOL_SIZE = 64 };
KRT_XSource pool[POOL_SIZE];
int pool_used = 0;

}  // namespace

extern "C" {

void EXCEPTIONS_BEGIN(void) {}

void EXCEPTIONS_AllocateSource(EXCEPTIONS_ExceptionSource *source) {
  KRT_XSource *s = pool_used < POOL_SIZE ? &pool[pool_used++]
                                         : static_cast<KRT_XSource *>(calloc(1, sizeof(KRT_XSource)));
  if (s == nullptr) KRT_TRAP_F(KRT_TRAP_noMemory);
  *source = s;
}

void EXCEPTIONS_RAISE(EXCEPTIONS_ExceptionSource source, uint32_t number, const char *message,
                      uint32_t length) {
  if (source == nullptr) KRT_TRAP_F(KRT_TRAP_exException);
  source->number = int32_t(number);
  if (length == 0) source->message[0] = '\0';
  else KRT_COPY(message, length, source->message, KRT_MESSAGE_SIZE);
  KRT_doRaise(source);
}

KRT_BOOLEAN EXCEPTIONS_IsExceptionalExecut(void) { return handling_frame() != nullptr; }

KRT_BOOLEAN EXCEPTIONS_IsCurrentSource(EXCEPTIONS_ExceptionSource source) {
  KRT_XHandler *f = handling_frame();
  return f != nullptr && f->source == source;
}

uint32_t EXCEPTIONS_CurrentNumber(EXCEPTIONS_ExceptionSource source) {
  KRT_XHandler *f = handling_frame();
  if (f == nullptr || f->source != source) KRT_TRAP_F(KRT_TRAP_exException);
  return uint32_t(f->source->number);
}

void EXCEPTIONS_GetMessage(char *text, uint32_t length) {
  if (length == 0) return;
  KRT_XHandler *f = handling_frame();
  if (f == nullptr) text[0] = '\0';
  else KRT_COPY(f->source->message, KRT_MESSAGE_SIZE, text, length);
}

// ---- M2EXCEPTION: the traps numbered like the language's exceptions ----

void M2EXCEPTION_BEGIN(void) { EXCEPTIONS_BEGIN(); }

KRT_BOOLEAN M2EXCEPTION_IsM2Exception(void) {
  KRT_XHandler *f = handling_frame();
  return f != nullptr && f->source == KRT_rtsSource && uint32_t(f->source->number) <= KRT_TRAP_LAST_ISO;
}

uint32_t M2EXCEPTION_M2Exception(void) {
  if (!M2EXCEPTION_IsM2Exception()) KRT_TRAP_F(KRT_TRAP_exException);
  return uint32_t(handling_frame()->source->number);
}

}  // extern "C"
