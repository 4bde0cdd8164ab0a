/* A Motif program linked with the macro library: it builds, realizes and
 * runs a window as any Motif program does, while its own calls of the
 * toolkit's accessor functions reach the library (a NIL widget traps
 * instead of faulting). Runs on the display in DISPLAY. */
#include <stdio.h>
#include <unistd.h>

#include <Xm/Xm.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include "krt_rts.h"
#include "krt_services.h"

static int ticks;

static void tick(XtPointer app, XtIntervalId *id) {
  (void)id;
  if (++ticks < 5) XtAppAddTimeOut((XtAppContext)app, 10, tick, app);
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  alarm(60); /* never outlive a broken server */
  XtAppContext app;
  Widget top = XtVaAppInitialize(&app, "MotifApp", NULL, 0, &argc, argv, NULL, NULL);
  Widget rc = XmCreateRowColumn(top, "rc", NULL, 0);
  Widget kids[3];
  kids[0] = XmCreateLabel(rc, "label", NULL, 0);
  kids[1] = XmCreatePushButton(rc, "push", NULL, 0);
  kids[2] = XmCreateToggleButton(rc, "toggle", NULL, 0);
  XtManageChildren(kids, 3);
  XtManageChild(rc);
  XtRealizeWidget(top);
  XtAppAddTimeOut(app, 10, tick, app);
  while (ticks < 5) XtAppProcessEvent(app, XtIMAll);

  printf("class %d\n", XtClass(kids[1]) == xmPushButtonWidgetClass);
  printf("superclass %d\n", XtSuperclass(kids[1]) == xmLabelWidgetClass);
  printf("parent %s\n", XtParent(kids[1]) == rc ? "rc" : "other");
  printf("realized %d window %d\n", XtIsRealized(kids[1]), XtWindow(kids[1]) != 0);
  printf("display %d screen %d\n", XtDisplay(kids[1]) == XtDisplay(top), XtScreen(kids[1]) == XtScreen(top));

  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    XtClass(NULL);
    KRT_XOFF();
    printf("no trap\n");
  } else {
    printf("XtClass(NIL) trap %d\n", (int)h.source->number);
  }
  KRT_XREMOVE();
  XtDestroyWidget(top);
  return 0;
}
