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

        .text
        .globl  __krt_switch_stack
        .hidden __krt_switch_stack
        .type   __krt_switch_stack, @function
__krt_switch_stack:
        movl    4(%esp), %eax
        movl    8(%esp), %edx
        subl    $KRT_FRAME_SAVED_SIZE, %esp
        movl    %edi, KRT_FRAME_EDI(%esp)
        movl    %esi, KRT_FRAME_ESI(%esp)
        movl    %ebx, KRT_FRAME_EBX(%esp)
        movl    %ebp, KRT_FRAME_EBP(%esp)
        movl    %esp, (%eax)
        movl    %edx, %esp
        movl    KRT_FRAME_EDI(%esp), %edi
        movl    KRT_FRAME_ESI(%esp), %esi
        movl    KRT_FRAME_EBX(%esp), %ebx
        movl    KRT_FRAME_EBP(%esp), %ebp
        addl    $KRT_FRAME_SAVED_SIZE, %esp
        ret
        .size   __krt_switch_stack, .-__krt_switch_stack

        .section .note.GNU-stack,"",@progbits
