// The stack scan: the return addresses of the active calls of the running
// coroutine, for code that keeps no explicit history. It follows the chain
// of saved frame pointers while that holds and falls back to a word-by-word
// search for return addresses where it breaks.
#include "xrThreads.h"

extern "C" {

static inline void record(KRT_Coroutine *co, uint32_t address) {
  if (co->trace_count < KRT_TRACE_SIZE) co->trace[co->trace_count] = reinterpret_cast<void *>(address);
  co->trace_count = int16_t(co->trace_count + 1);
}

// The scan reads other activations' words, red zones included, on purpose.
__attribute__((no_sanitize_address)) static inline uint32_t word_at(uint32_t address) {
  return *reinterpret_cast<const uint32_t *>(address);
}

__attribute__((no_sanitize_address)) void KRT_STACK_SCAN_PROC(void *from_address,
                                                              void *to_address,
                                                              KRT_BOOLEAN exact_first) {
  KRT_Coroutine *co = krt::running();
  uint32_t from = reinterpret_cast<uint32_t>(from_address);
  const uint32_t to = reinterpret_cast<uint32_t>(to_address);
  uint32_t fp = word_at(from - 4);
  co->trace_count = 0;
  bool following = false;
  // The word at `from` is the return address of the call that started the
  // scan; with `exact_first` it is taken as it is, and the walk goes on from
  // the frame pointer saved just below it rather than searching word by word
  // (which could pick up stale return addresses left in that frame).
  if (exact_first) {
    record(co, word_at(from));
    from += 4;
    following = true;
  }
  uint32_t p = from;
  while (p < to) {
    if (following) {
      following = false;
      // A saved frame pointer must leave room for itself and the return
      // address below the stack's top.
      if (p < fp && fp <= to - 8) {
        const uint32_t r = KRT_IS_CALL(word_at(fp + 4));
        if (r != 0) {
          p = fp + 8;
          fp = word_at(fp);
          following = true;
          record(co, r);
          continue;
        }
      }
    }
    uint32_t r = 0;
    while (r == 0 && p + 4 <= to) {
      r = KRT_IS_CALL(word_at(p));
      p += 4;
    }
    if (r == 0) break;
    fp = word_at(p - 8);  // the saved frame pointer just below the return address
    following = true;
    record(co, r);
  }
}

}  // extern "C"
