// Exception handling: handler frames on the running coroutine's chain,
// raising into the innermost armed frame, retry, traps and assertions with
// their messages, and the report of an exception that no frame catches.
// Nothing here allocates: the report must work when the heap is exhausted.
#include <string.h>

#include "xrAssertions.h"
#include "xrChecked.h"
#include "xrThreads.h"

namespace {

// A trap's fixed text with its size, NUL included: a trap copies it whole
// into its source's message, without looking for the end.
struct TrapText {
  const char *text;
  uint32_t size;
  template <uint32_t N>
  constexpr TrapText(const char (&t)[N]) : text(t), size(N) {}
};

}  // namespace

extern "C" {

static KRT_XSource sysSourceRec;     // the source of every trap
static KRT_XSource assertSourceRec;  // the source of every assertion

static constexpr TrapText trap_texts[] = {
    "invalid index",
    "expression out of bounds",
    "invalid case in CASE statement",
    "invalid location",
    "function without RETURN statement",
    "whole overflow",
    "zero or negative divisor",
    "real overflow",
    "float division by zero",
    "complex overflow",
    "complex division by zero",
    "protection error",
    "SYSTEM exception",
    "COROUTINE exception",
    "EXCEPTIONS exception",
    "ASSERT",
    "type guard check",
    "out of heap space",
    "RTS internal error",
    "invalid type cast",
    "USER BREAK",
    "call to unloaded DLL",
    "stack overflow",
};
enum { TRAP_TEXT_COUNT = sizeof trap_texts / sizeof trap_texts[0] };
static_assert(TRAP_TEXT_COUNT == KRT_TRAP_LAST + 1, "one text for every trap number");
static constexpr bool texts_fit_messages() {
  for (const TrapText &t : trap_texts)
    if (t.size > KRT_MESSAGE_SIZE) return false;
  return true;
}
static_assert(texts_fit_messages(), "a fixed text is copied whole, NUL included");
#define KRT_ASSERTION_IN_RANGE(name, code, text) \
  static_assert(code >= KRT_ASSERT_FIRST && code <= KRT_ASSERT_LAST && sizeof(text) > 1, #name);
KRT_ASSERTIONS(KRT_ASSERTION_IN_RANGE)
#undef KRT_ASSERTION_IN_RANGE

// Appends `text` at *pos while *pos is below `limit`.
static void append(char *buffer, uint32_t *pos, uint32_t limit, const char *text) {
  while (*text != '\0' && *pos < limit) buffer[(*pos)++] = *text++;
}

static void append_decimal(char *buffer, uint32_t *pos, uint32_t limit, uint32_t value) {
  char digits[12];
  uint32_t n = 0;
  KRT_DecToStr(digits, &n, value);
  digits[n] = '\0';
  append(buffer, pos, limit, digits);
}

// The trap's text into the message of `source`, or TRAP(n) for a number
// without one. A fixed text ends up as KRT_COPY with a capacity of 1024 would
// leave it, text and NUL, the rest of the buffer untouched.
static void trap_message(KRT_XSource *source, int32_t number) {
  const uint32_t n = uint32_t(number);
  if (n < TRAP_TEXT_COUNT) {
    memcpy(source->message, trap_texts[n].text, trap_texts[n].size);
    return;
  }
  uint32_t pos = 0;
  append(source->message, &pos, KRT_MESSAGE_SIZE - 1, "TRAP(");
  append_decimal(source->message, &pos, KRT_MESSAGE_SIZE - 1, n);
  append(source->message, &pos, KRT_MESSAGE_SIZE - 1, ")");
  source->message[pos] = '\0';
}

// The report text without its leading newline, cut to 1023 characters.
static void form_msg(KRT_Coroutine *co, const KRT_XSource *source, uint32_t message_length) {
  uint32_t pos = 0;
  append(co->message, &pos, KRT_MESSAGE_SIZE, "#RTS: unhandled exception #");
  append_decimal(co->message, &pos, KRT_MESSAGE_SIZE, uint32_t(source->number));
  if (message_length != 0) {
    append(co->message, &pos, KRT_MESSAGE_SIZE, ": ");
    for (uint32_t i = 0; i < message_length && pos < KRT_MESSAGE_SIZE; i++)
      co->message[pos++] = source->message[i];
  }
  if (pos > KRT_MESSAGE_SIZE - 1) pos = KRT_MESSAGE_SIZE - 1;
  co->message[pos] = '\0';
}

static KRT_NORETURN void report_unhandled(KRT_Coroutine *co, KRT_XSource *source) {
  static const char head[] = "\n#RTS: unhandled exception #";
  KRT_StdOut(head, sizeof head - 1);
  KRT_StdOutD(uint32_t(source->number), 0);
  const uint32_t length = KRT_LENGTH(source->message, KRT_MESSAGE_SIZE);
  if (length != 0) {
    KRT_StdOut(": ", 2);
    KRT_StdOut(source->message, length);
  }
  KRT_StdOutN();
  form_msg(co, source, length);
  KRT_show_history();
  KRT_StdOutFlush();
  KRT_ABORT();
}

// Where the raising entry's own return address lies: its frame pointer plus
// one word. Just above it begins the activation of the entry's caller.
#define RETURN_SLOT() (static_cast<char *>(__builtin_frame_address(0)) + 4)
#define CALLER_STACK() (RETURN_SLOT() + 4)

// ---- The checked mode's checks of handler frames (xrChecked.h) ----
// Off, the entries that link, unlink and raise pay one test of the flag.

// _setjmp clears the saved-mask flag of the buffer it fills. The checked
// mode puts this there when it links a frame, so that a raise can tell a
// buffer that the frame's owner never filled.
enum { NEVER_FILLED = 0x4B525421 };

static const char *innermost_procedure(const KRT_Coroutine *co) {
  return krt::history_name(co, co->history_depth - 1);
}

// A frame lives in the activation that linked it, so while that activation
// runs the frame lies at or above the stack of whatever code uses it (the
// stack grows down). `stack` is the lowest address of the caller of the
// entry that uses the frame; a frame below it belongs to an activation that
// has returned.
static void check_live(const KRT_Coroutine *co, const KRT_XHandler *frame, const void *stack,
                       const char *user) {
  if (reinterpret_cast<uintptr_t>(frame) < reinterpret_cast<uintptr_t>(stack))
    krt::checked::fail(
        "a handler frame that lies below the running stack when it is used: the frame at %p, "
        "met by %s in %s (its procedure returned without KRT_XREMOVE)",
        static_cast<const void *>(frame), user, innermost_procedure(co));
}

static void check_filled(const KRT_Coroutine *co, const KRT_XHandler *frame, const char *user) {
  if (frame->jump_buffer[0].__mask_was_saved == NEVER_FILLED)
    krt::checked::fail(
        "%s to a handler frame whose jump buffer was never filled: the frame at %p, in %s "
        "(_setjmp must follow KRT_XInitHandler at once)",
        user, static_cast<const void *>(frame), innermost_procedure(co));
}

static __attribute__((noinline)) void check_link(const KRT_Coroutine *co, KRT_XHandler *frame,
                                                 const void *stack) {
  KRT_XHandler *head = co->handler_head;
  if (head == frame)
    krt::checked::fail(
        "a handler frame linked again while it is still linked: the frame at %p, in %s "
        "(its procedure returned without KRT_XREMOVE)",
        static_cast<const void *>(frame), innermost_procedure(co));
  if (head != nullptr) check_live(co, head, stack, "KRT_XInitHandler");
  frame->jump_buffer[0].__mask_was_saved = NEVER_FILLED;
}

static __attribute__((noinline)) void check_unlink(const KRT_Coroutine *co,
                                                   const KRT_XHandler *frame, const void *stack) {
  check_live(co, frame, stack, "KRT_XREMOVE");
  krt::check_frame_depth(co, frame, true);
}

// Every frame that the raise passes over, and the one it jumps to. `stack`
// is the lowest address of the raising entry's caller; each raising entry
// asks first, so that off, a raise pays one test of the flag.
static __attribute__((noinline)) void check_raise(const void *stack) {
  const KRT_Coroutine *co = krt::running();
  const KRT_XHandler *frame = co->handler_head;
  while (frame != nullptr) {
    check_live(co, frame, stack, "a raise");
    if (frame->state == KRT_XARMED) break;
    frame = frame->next;
  }
  if (frame == nullptr) return;
  check_filled(co, frame, "a raise");
  krt::check_frame_depth(co, frame, false);
}

// Unwinds to the innermost armed frame of the running coroutine, unlinking
// every frame passed over; with none, reports and ends the program. A
// raise before the start-up made a coroutine current names the start-up,
// which a program whose own start-up forgot KRT_SetCurrent meets at its
// first trap.
static KRT_NORETURN void doRaise(KRT_XSource *source) {
  KRT_Coroutine *co = krt::running();
  KRT_XHandler *frame = co->handler_head;
  while (frame != nullptr && frame->state != KRT_XARMED) frame = frame->next;
  co->handler_head = frame;
  if (frame == nullptr) report_unhandled(co, source);
  frame->source = source;
  frame->state = KRT_XRAISED;
  KRT_HIS_RESTORE(frame->saved_depth);
  KRT_longjmp(frame->jump_buffer, KRT_XJUMP_RAISED);
}

static void record_history(void *from, KRT_BOOLEAN exact_first) {
  KRT_Coroutine *co = krt::current;
  if (co != nullptr) KRT_scanStackHistory(from, co->stack_base, exact_first);
}

// The last step of a start-up: the running coroutine's stack must have its
// upper end, where every stack scan of the collector stops; a start-up of
// the program's own that left it NIL would fault in the first collection.
void KRT_init_exceptions(void) {
  const KRT_Coroutine *co = krt::current;
  if (co != nullptr && co->stack_base == nullptr)
    krt::checked::fail(
        "the running coroutine's stack_base is NIL: the record at %p (a start-up of the "
        "program's own sets it before KRT_SetCurrent)",
        static_cast<const void *>(co));
  KRT_rtsSource = &sysSourceRec;
  KRT_assertSrc = &assertSourceRec;
  sysSourceRec.number = 0;
  sysSourceRec.message[0] = '\0';
  assertSourceRec.number = 0;
  assertSourceRec.message[0] = '\0';
}

static inline void link_frame(KRT_Coroutine *co, KRT_XHandler *frame) {
  frame->next = co->handler_head;
  frame->state = KRT_XARMED;
  frame->source = nullptr;
  KRT_HIS_SAVE(&frame->saved_depth);
  co->handler_head = frame;
}

// The checked mode's KRT_XInitHandler and KRT_XREMOVE, reached from the
// entries by a jump, so that off they keep their frames as they were.
static __attribute__((noinline)) void checked_link(KRT_XHandler *frame, const void *stack) {
  KRT_Coroutine *co = krt::running();
  check_link(co, frame, stack);
  link_frame(co, frame);
}

static __attribute__((noinline)) void checked_remove(const void *stack) {
  KRT_Coroutine *co = krt::running();
  KRT_XHandler *frame = co->handler_head;
  if (frame == nullptr) KRT_TRAP_F(KRT_TRAP_internal);
  check_unlink(co, frame, stack);
  co->handler_head = frame->next;
  if (frame->state == KRT_XONSTATE) {
    check_raise(stack);
    doRaise(frame->source);
  }
}

void KRT_XInitHandler(KRT_XHandler *frame) {
  if (krt::checked::on) return checked_link(frame, CALLER_STACK());
  link_frame(krt::running(), frame);
}

// Generated code calls these only inside a protected block; without a frame
// they raise the internal-error trap instead of touching nothing.
static KRT_XHandler *innermost(void) {
  KRT_XHandler *frame = krt::running()->handler_head;
  if (frame == nullptr) KRT_TRAP_F(KRT_TRAP_internal);
  return frame;
}

void KRT_XOFF(void) { innermost()->state = KRT_XOFFSTATE; }

void KRT_XON(void) { innermost()->state = KRT_XONSTATE; }

void KRT_XRETRY(void) {
  KRT_XHandler *frame = innermost();
  if (krt::checked::on) {
    check_live(krt::current, frame, CALLER_STACK(), "KRT_XRETRY");
    check_filled(krt::current, frame, "KRT_XRETRY");
  }
  frame->state = KRT_XARMED;
  KRT_HIS_RESTORE(frame->saved_depth);
  frame->source = nullptr;
  KRT_longjmp(frame->jump_buffer, KRT_XJUMP_RETRY);
}

void KRT_XREMOVE(void) {
  if (krt::checked::on) return checked_remove(CALLER_STACK());
  KRT_Coroutine *co = krt::running();
  KRT_XHandler *frame = co->handler_head;
  if (frame == nullptr) KRT_TRAP_F(KRT_TRAP_internal);
  co->handler_head = frame->next;
  if (frame->state == KRT_XONSTATE) doRaise(frame->source);
}

void KRT_doRaise(KRT_XSource *source) {
  if (krt::checked::on) check_raise(CALLER_STACK());
  record_history(RETURN_SLOT(), 0);
  doRaise(source);
}

// The sources are made by KRT_init_exceptions, part of every start-up.
static KRT_XSource *made_source(KRT_XSource *source) {
  if (source == nullptr)
    krt::startup_missing("no exception sources (KRT_Startup, or KRT_init_exceptions)");
  return source;
}

static KRT_NORETURN void raise_trap(int32_t number) {
  KRT_XSource *source = made_source(KRT_rtsSource);
  trap_message(source, number);
  source->number = number;
  doRaise(source);
}

void KRT_TRAP_F(int32_t number) {
  if (krt::checked::on) check_raise(CALLER_STACK());
  record_history(RETURN_SLOT(), 0);
  raise_trap(number);
}

void KRT_TRAP_G(int32_t number) {
  if (krt::checked::on) check_raise(CALLER_STACK());
  record_history(RETURN_SLOT(), 1);
  raise_trap(number);
}

void KRT_ASSERT_F(int32_t code) {
  if (krt::checked::on) check_raise(CALLER_STACK());
  record_history(RETURN_SLOT(), 0);
  KRT_XSource *source = made_source(KRT_assertSrc);
  uint32_t pos = 0;
  append(source->message, &pos, KRT_MESSAGE_SIZE - 1, "ASSERT(FALSE, ");
  append_decimal(source->message, &pos, KRT_MESSAGE_SIZE - 1, uint32_t(code));
  append(source->message, &pos, KRT_MESSAGE_SIZE - 1, ")");
  source->message[pos] = '\0';
  source->number = code;
  doRaise(source);
}

void KRT_ASSERT_FC(int32_t code, const char *file, int32_t line) {
  if (krt::checked::on) check_raise(CALLER_STACK());
  KRT_XSource *source = made_source(KRT_assertSrc);
  const uint32_t limit = KRT_MESSAGE_SIZE - 1;
  uint32_t pos = 0;
  append(source->message, &pos, limit, "ASSERT(FALSE,");
  append_decimal(source->message, &pos, limit, uint32_t(code));
  append(source->message, &pos, limit, ") at line ");
  append_decimal(source->message, &pos, limit, uint32_t(line));
  append(source->message, &pos, limit, " of ");
  if (file != nullptr) append(source->message, &pos, limit, file);
  source->message[pos] = '\0';
  source->number = code;
  doRaise(source);
}

}  // extern "C"

namespace {

struct AssertionText {
  int32_t code;
  const char *text;
};

constexpr AssertionText assertion_texts[] = {
#define KRT_ASSERTION_TEXT(name, code, text) {code, text},
    KRT_ASSERTIONS(KRT_ASSERTION_TEXT)
#undef KRT_ASSERTION_TEXT
};

// The longest message an assertion of the library makes fits the source.
constexpr bool assertion_texts_fit() {
  for (const AssertionText &a : assertion_texts) {
    uint32_t length = sizeof "ASSERT(FALSE, 4294967295): ";
    for (const char *c = a.text; *c != '\0'; c++) length++;
    if (length > KRT_MESSAGE_SIZE) return false;
  }
  return true;
}
static_assert(assertion_texts_fit(), "an assertion's message is never cut");

}  // namespace

// Generated code's ASSERT(FALSE, n) says nothing but its code, which is the
// program's to give meaning; the library's own assertions add what failed.
[[noreturn]] void krt::assertion_failed(Assertion check) {
  record_history(RETURN_SLOT(), 0);
  const AssertionText &a = assertion_texts[int(check)];
  KRT_XSource *source = made_source(KRT_assertSrc);
  const uint32_t limit = KRT_MESSAGE_SIZE - 1;
  uint32_t pos = 0;
  append(source->message, &pos, limit, "ASSERT(FALSE, ");
  append_decimal(source->message, &pos, limit, uint32_t(a.code));
  append(source->message, &pos, limit, "): ");
  append(source->message, &pos, limit, a.text);
  source->message[pos] = '\0';
  source->number = a.code;
  doRaise(source);
}
