/* The stack switch of the coroutines.
 *
 * void krt_switch_stack(void **save, void *resume)
 *
 * Pushes the callee-saved registers on the running stack, stores the stack
 * pointer in *save, loads `resume` and pops the registers that were pushed
 * there, returning into the coroutine that owns it. A suspended coroutine's
 * saved stack pointer thus addresses its edi, esi, ebx and ebp, in that
 * order, followed by its return address. */
        .text
        .globl  krt_switch_stack
        .type   krt_switch_stack, @function
krt_switch_stack:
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
        .size   krt_switch_stack, .-krt_switch_stack

        .section .note.GNU-stack,"",@progbits
