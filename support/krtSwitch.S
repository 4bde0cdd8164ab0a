/* The coroutine transfer and its stack switch.
 *
 * void COROUTINES_TRANSFER(COROUTINES_COROUTINE *from, COROUTINES_COROUTINE to)
 *
 * Written here rather than in C++ because a transfer is nothing but the
 * checks, the running record and the switch: compiled, it paid for a frame,
 * two saved registers and the argument shuffling of a tail call around the
 * dozen instructions of the switch. It does what the C++ version under
 * AddressSanitizer (support/COROUTINES.cpp) does, in the same order:
 *   - a NIL `to` traps 13 (KRT_TRAP_coException) before anything is written;
 *   - a running coroutine whose stack has run over its check word (the
 *     record's impl[3], KRT_CO_STACK_CHECK; NIL for a stack with a protected
 *     page or the start-up's own) traps 22 in __krt_stack_overrun, before
 *     anything is written;
 *   - *from receives the running coroutine;
 *   - a transfer to the running coroutine returns at once;
 *   - `to` becomes krt::current by krt::make_current's rule
 *     (internal/xrThreads.h): a record in no ring (next NIL) becomes a ring
 *     of one. The test Coroutines.TransferMakesCurrentAsSetCurrentDoes holds
 *     this copy of the rule to KRT_SetCurrent's;
 *   - the switch, resuming `to` where it last switched away, or at the
 *     initial frame of one that has not run yet (stack_end NIL).
 * Under AddressSanitizer the C++ version is built instead, as the sanitizer
 * must be told of every switch of stacks; it calls the switch through
 * __krt_switch_stack.
 *
 * The switch stores the callee-saved registers below the running stack
 * pointer as a KRT_SwitchFrame (internal/i386/krtI386.h), whose return
 * address the call of the transfer has already pushed, stores the stack
 * pointer in the record switched away from, loads the one to resume and
 * reloads the registers from the frame there, returning into the coroutine
 * that owns it. */
#include "i386/krtI386.h"

/* The pushes lay the registers out as KRT_SwitchFrame has them, the first
 * pushed highest, right below the return address. */
#if KRT_FRAME_EDI != 0 || KRT_FRAME_ESI != 4 || KRT_FRAME_EBX != 8 || KRT_FRAME_EBP != 12 || \
    KRT_FRAME_SAVED_SIZE != 16
#error "the order of the pushes no longer matches KRT_SwitchFrame"
#endif

/* krt::current (rts/core/xrThreads.cpp), hidden in the same program. */
#define CURRENT _ZN3krt7currentE

/* HERE leaves in ecx the address of the label 1 that follows it; CUR then
 * addresses krt::current. Position-independent code reaches it relative to
 * the program counter (the thunk's return address), without the usual detour
 * through the GOT's address: it is defined in the same program, and hidden. */
#if defined(__PIC__)
#define HERE call __x86.get_pc_thunk.cx
#define CUR CURRENT-1b(%ecx)
#else
#define HERE
#define CUR CURRENT
#endif

        .text
#if !defined(__SANITIZE_ADDRESS__)
        .hidden CURRENT
        .globl  COROUTINES_TRANSFER
        .type   COROUTINES_TRANSFER, @function
COROUTINES_TRANSFER:
        movl    8(%esp), %edx                   /* to */
        testl   %edx, %edx
        jz      .Lrefuse
        /* The switch frame first, though a transfer to the running
         * coroutine then only pops it: what remains needs more registers
         * than the caller lets us clobber. */
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        HERE
1:      movl    CUR, %eax                       /* the running record */
        cmpl    $0, KRT_CO_STACK_CHECK(%eax)
        jne     .Lcheck_stack
.Lstack_checked:
        movl    KRT_FRAME_SAVED_SIZE+4(%esp), %ebx
        movl    %eax, (%ebx)                    /* *from */
        cmpl    %eax, %edx                      /* to the running one: no switch */
        je      .Lresume
        cmpl    $0, KRT_CO_NEXT(%edx)
        je      .Lring_of_one
.Lmake_current:
        movl    %edx, CUR
        movl    KRT_CO_STACK_END(%edx), %ecx
        testl   %ecx, %ecx
        jz      .Lnever_ran
#endif
/* eax: the record switched away from, its registers pushed as a
 * KRT_SwitchFrame; ecx: the stack pointer to resume. */
.Lswitch:
        movl    %esp, KRT_CO_STACK_END(%eax)
        movl    %ecx, %esp
.Lresume:
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
#if !defined(__SANITIZE_ADDRESS__)
.Lring_of_one:
        movl    %edx, KRT_CO_NEXT(%edx)
        jmp     .Lmake_current
.Lnever_ran:
        movl    KRT_CO_INITIAL_SP(%edx), %ecx
        jmp     .Lswitch
.Lcheck_stack:
        movl    KRT_CO_STACK_CHECK(%eax), %esi  /* ecx holds the PIC base */
        cmpl    $KRT_STACK_CHECK_WORD, (%esi)
        je      .Lstack_checked
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        pushl   %ebp
        movl    %esp, %ebp
        andl    $-16, %esp
        call    __krt_stack_overrun
/* A frame of the transfer's own, so that the trap's frame chain shows the
 * transfer as the compiled version did; the stack aligned for the call. */
.Lrefuse:
        pushl   %ebp
        movl    %esp, %ebp
        andl    $-16, %esp
        call    __krt_transfer_refused
        .size   COROUTINES_TRANSFER, .-COROUTINES_TRANSFER
#endif

/* void __krt_switch_stack(KRT_Coroutine *from, void *resume): the switch
 * alone, for the C++ transfer. */
        .globl  __krt_switch_stack
        .hidden __krt_switch_stack
        .type   __krt_switch_stack, @function
__krt_switch_stack:
        movl    4(%esp), %eax
        movl    8(%esp), %ecx
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        jmp     .Lswitch
        .size   __krt_switch_stack, .-__krt_switch_stack

#if defined(__PIC__) && !defined(__SANITIZE_ADDRESS__)
/* The compiler's own helper for position-independent code, defined as the
 * compiler defines it: one copy per program whoever emits it. */
        .section .text.__x86.get_pc_thunk.cx,"axG",@progbits,__x86.get_pc_thunk.cx,comdat
        .globl  __x86.get_pc_thunk.cx
        .hidden __x86.get_pc_thunk.cx
        .type   __x86.get_pc_thunk.cx, @function
__x86.get_pc_thunk.cx:
        movl    (%esp), %ecx
        ret
        .size   __x86.get_pc_thunk.cx, .-__x86.get_pc_thunk.cx
#endif

        .section .note.GNU-stack,"",@progbits
