/* The stack switch of the coroutines.
 *
 * void __krt_switch_stack(void **save, void *resume)
 *
 * Stores the callee-saved registers below the running stack pointer as a
 * KRT_SwitchFrame (internal/i386/krtI386.h), whose return address the call has already
 * pushed, stores the stack pointer in *save, loads `resume` and reloads the
 * registers from the frame there, returning into the coroutine that owns
 * it. */
#include "i386/krtI386.h"

/* The pushes lay the registers out as KRT_SwitchFrame has them, the first
 * pushed highest, right below the return address. */
#if KRT_FRAME_EDI != 0 || KRT_FRAME_ESI != 4 || KRT_FRAME_EBX != 8 || KRT_FRAME_EBP != 12 || \
    KRT_FRAME_SAVED_SIZE != 16
#error "the order of the pushes no longer matches KRT_SwitchFrame"
#endif

        .text
        .globl  __krt_switch_stack
        .hidden __krt_switch_stack
        .type   __krt_switch_stack, @function
__krt_switch_stack:
        movl    4(%esp), %eax
        movl    8(%esp), %edx
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %esp, (%eax)
        movl    %edx, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
        .size   __krt_switch_stack, .-__krt_switch_stack

        .section .note.GNU-stack,"",@progbits
