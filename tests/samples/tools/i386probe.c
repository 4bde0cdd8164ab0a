/* Exits 42 when this processor and kernel run 32-bit x86 code natively:
   far-returns into the 32-bit user code segment (selector 0x23) and makes
   the i386 exit system call from there. Where the kernel has switched i386
   off, the far return faults and the probe dies of SIGSEGV. Built for
   x86-64, without position independence (the pushed address is absolute). */
int main(void)
{
    __asm__ volatile("pushq $0x23\n\t"
                     "pushq $1f\n\t"
                     "lretq\n"
                     ".code32\n"
                     "1: movl $1, %eax\n\t"
                     "movl $42, %ebx\n\t"
                     "int $0x80\n"
                     ".code64\n");
    return 0;
}
