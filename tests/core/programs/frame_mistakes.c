/* Handler frames and history hooks used against the protocol, as generated
 * code of a compiler being written might use them; argv[1] picks the
 * mistake ("correct": none). The program prints the address of the frame concerned first
 * ("frame 0x..."), which the test expects in the report. After the mistake
 * it goes on as such a program would: what it meets then (a jump into a
 * returned procedure, a loop, a history that lies) is what the checked mode
 * names at the mistake instead. */
#include <stdio.h>
#include <string.h>

#include "krt_rts.h"

static void show(const KRT_XHandler *frame) {
  printf("frame %p\n", (const void *)frame);
  fflush(stdout);
}

/* Links a frame and returns without KRT_XREMOVE, the frame off or armed. */
static __attribute__((noinline)) void Leaves_frame(int off) {
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    show(&h);
    if (off) KRT_XOFF();
    return;
  }
  printf("back in a procedure that has returned\n");
}

/* A frame of Main's that the procedures above leave their frames inside. */
static __attribute__((noinline)) void Main_left_off(void) {
  KRT_XHandler m;
  KRT_XInitHandler(&m);
  if (_setjmp(m.jump_buffer) == 0) {
    Leaves_frame(1);
    KRT_XOFF();
  }
  KRT_XREMOVE();
}

static __attribute__((noinline)) void Main_links_after(void) {
  KRT_XHandler m;
  Leaves_frame(0);
  KRT_XInitHandler(&m);
  if (_setjmp(m.jump_buffer) == 0) KRT_XOFF();
  KRT_XREMOVE();
}

static __attribute__((noinline)) void Main_without_setjmp(int retry) {
  KRT_XHandler m;
  KRT_XInitHandler(&m);
  show(&m);
  if (retry) KRT_XRETRY();
  KRT_TRAP_F(KRT_TRAP_indexException);
}

static __attribute__((noinline)) void P_exits_twice(void) {
  KRT_PROC_INP_F("P", 20);
  KRT_PROC_OUT_F();
  KRT_PROC_OUT_F();
}

static __attribute__((noinline)) void P_forgets_exit(void) { KRT_PROC_INP_F("P", 20); }

static __attribute__((noinline)) void P_correct(void) {
  KRT_PROC_INP_F("P", 20);
  KRT_PROC_OUT_F();
}

/* Main's protected block around a call of `call`, then a raise (`raise`) or
 * the block's normal end. */
static __attribute__((noinline)) void Main_protects(void (*call)(void), int raise) {
  KRT_XHandler m;
  KRT_XInitHandler(&m);
  if (_setjmp(m.jump_buffer) == 0) {
    show(&m);
    call();
    if (raise) KRT_TRAP_F(KRT_TRAP_indexException);
    KRT_XOFF();
  } else {
    printf("caught #%d\n", (int)m.source->number);
  }
  KRT_XREMOVE();
}

int main(int argc, char **argv) {
  const char *mistake = argc > 1 ? argv[1] : "";
  KRT_Startup(argc, argv);
  KRT_PROC_INP_F("Main", 10);
  KRT_hline = 11;
  if (strcmp(mistake, "left_off") == 0) {
    Main_left_off();
  } else if (strcmp(mistake, "left_armed") == 0) {
    Leaves_frame(0);
  } else if (strcmp(mistake, "link_after") == 0) {
    Main_links_after();
  } else if (strcmp(mistake, "linked_again") == 0) {
    Leaves_frame(1);
    Leaves_frame(1);
  } else if (strcmp(mistake, "no_setjmp") == 0) {
    Main_without_setjmp(0);
  } else if (strcmp(mistake, "no_setjmp_retry") == 0) {
    Main_without_setjmp(1);
  } else if (strcmp(mistake, "extra_exit") == 0) {
    P_exits_twice();
    KRT_PROC_OUT_F();
  } else if (strcmp(mistake, "extra_exit_raise") == 0) {
    Main_protects(P_exits_twice, 1);
  } else if (strcmp(mistake, "missing_exit") == 0) {
    Main_protects(P_forgets_exit, 0);
  } else {
    Main_protects(P_correct, 1);  /* no mistake */
  }
  KRT_hline = 12;
  KRT_TRAP_F(KRT_TRAP_indexException);
}
