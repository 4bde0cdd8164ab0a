// Every kind of name that scripts/check-names.sh accepts or refuses, built
// as the libraries are (hidden visibility); the expected verdicts are in
// check_names_test.sh.
#include "names_sample.h"

extern "C" {
void Sample_Entry(void) {}                // declared: default visibility
int32_t Sample_variable = 1;              // declared: default visibility
void Sample_Listed(void) {}               // in the allow list: hidden
void Sample_Commented(void) {}            // refused: only a comment names it
int32_t stray_counter = 0;                // refused
void __krt_glue(void) {}                  // reserved prefix: hidden
__attribute__((visibility("default"))) void __krt_exported(void) {}  // refused: exported
}

namespace krt {
int32_t shared = 0;  // internal
void helper() {}     // internal
}  // namespace krt

namespace other {
void helper() {}  // refused: C++ outside namespace krt
}  // namespace other

// What AddressSanitizer defines beside a global: accepted for a name the
// archive defines, refused for any other.
__asm__(".pushsection .data\n"
        ".globl \"__odr_asan.Sample_Listed\"\n\"__odr_asan.Sample_Listed\": .byte 0\n"
        ".globl \"__odr_asan.ghost\"\n\"__odr_asan.ghost\": .byte 0\n"
        ".popsection");
