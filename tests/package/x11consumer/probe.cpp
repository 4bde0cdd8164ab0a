// The C++ side of the x11macros consumer: the macro library's headers over
// Motif's and the toolkit's private ones, a call of Motif itself, and a
// macro procedure handed NIL, whose trap a handler frame catches. No
// display is opened.
#include <stdio.h>

#include <Xm/PushB.h>

#include "krt_rts.h"
#include "mac_IntrinsicP.h"
#include "mac_XmAllP.h"

extern "C" void X11Probe_Run(void) {
  printf("Motif's push button class: %s\n", xmPushButtonWidgetClass != nullptr ? "linked" : "missing");
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    (XtClass)(nullptr);
    KRT_XOFF();
    printf("no trap\n");
  } else {
    printf("XtClass(NIL): trap %d, \"%s\"\n", (int)h.source->number, h.source->message);
  }
  KRT_XREMOVE();
}
