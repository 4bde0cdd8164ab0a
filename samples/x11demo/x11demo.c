/* A small Motif window whose program asks the macro library, not Motif's
 * macros, about its widgets: class tests, margins and flags, and it changes
 * one flag through a setter. The procedures are declared the way a compiled
 * Modula-2 program declares them: plain types, the macros' names (written
 * in parentheses where a Motif header defines a macro of the same name).
 *
 * x11demo [SECONDS]: runs SECONDS seconds (default 0) after the window is
 * up, then ends. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <Xm/Xm.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include "krt_services.h"

typedef uint8_t BOOLEAN;

extern void mac_IntrinsicP_BEGIN(void);
extern void mac_XmAllP_BEGIN(void);
extern BOOLEAN(XmIsLabel)(Widget w);
extern BOOLEAN(XmIsPushButton)(Widget w);
extern BOOLEAN(XmIsToggleButton)(Widget w);
extern BOOLEAN(XmIsPrimitive)(Widget w);
extern BOOLEAN(XmIsManager)(Widget w);
extern BOOLEAN(XmIsRowColumn)(Widget w);
extern uint16_t Lab_MarginWidth(Widget w);
extern uint16_t Lab_MarginHeight(Widget w);
extern uint16_t Lab_Shadow(Widget w);
extern uint16_t Lab_Highlight(Widget w);
extern BOOLEAN Lab_IsText(Widget w);
extern uint16_t RC_MarginW(Widget w);
extern uint16_t RC_MarginH(Widget w);
extern uint16_t RC_Spacing(Widget w);
extern uint8_t RC_Orientation(Widget w);
extern BOOLEAN RC_IsArmed(Widget w);
extern BOOLEAN RC_DoExpose(Widget w);
extern void RC_SetExpose(Widget w, BOOLEAN value);
extern BOOLEAN XtSensitive(Widget w);
extern uint16_t XtWidth(Widget w);
extern uint16_t XtHeight(Widget w);

static void report_class(const char *name, Widget w) {
  printf("%-7s label %d push %d toggle %d primitive %d manager %d row-column %d\n", name, (XmIsLabel)(w),
         (XmIsPushButton)(w), (XmIsToggleButton)(w), (XmIsPrimitive)(w), (XmIsManager)(w), (XmIsRowColumn)(w));
}

static void report_label(const char *name, Widget w) {
  printf("%-7s margins %ux%u shadow %u highlight %u text %d sensitive %d size %ux%u\n", name, Lab_MarginWidth(w),
         Lab_MarginHeight(w), Lab_Shadow(w), Lab_Highlight(w), Lab_IsText(w), XtSensitive(w), XtWidth(w),
         XtHeight(w));
}

static int done;

static void quit(XtPointer closure, XtIntervalId *id) {
  (void)closure;
  (void)id;
  done = 1;
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  mac_IntrinsicP_BEGIN();
  mac_XmAllP_BEGIN();
  XtAppContext app;
  Widget top = XtVaAppInitialize(&app, "X11Demo", NULL, 0, &argc, argv, NULL, XmNtitle, "x11macros demo", NULL);
  unsigned long seconds = argc > 1 ? strtoul(argv[1], NULL, 10) : 0;
  Widget rc = XmCreateRowColumn(top, "rc", NULL, 0);
  XtVaSetValues(rc, XmNmarginWidth, 12, XmNmarginHeight, 10, XmNspacing, 6, NULL);
  Widget label = XmCreateLabel(rc, "Widgets read through x11macros", NULL, 0);
  Widget push = XmCreatePushButton(rc, "Push button", NULL, 0);
  Widget toggle = XmCreateToggleButton(rc, "Toggle button", NULL, 0);
  XtVaSetValues(toggle, XmNset, True, NULL);
  Widget kids[] = {label, push, toggle};
  XtManageChildren(kids, 3);
  XtManageChild(rc);
  XtRealizeWidget(top);

  report_class("rc", rc);
  report_class("label", label);
  report_class("push", push);
  report_class("toggle", toggle);
  report_label("label", label);
  report_label("push", push);
  report_label("toggle", toggle);
  printf("rc      margins %ux%u spacing %u orientation %u armed %d expose %d\n", RC_MarginW(rc), RC_MarginH(rc),
         RC_Spacing(rc), RC_Orientation(rc), RC_IsArmed(rc), RC_DoExpose(rc));
  RC_SetExpose(rc, 1);
  printf("RC_SetExpose(rc, TRUE): expose %d armed %d\n", RC_DoExpose(rc), RC_IsArmed(rc));
  RC_SetExpose(rc, 0);
  printf("RC_SetExpose(rc, FALSE): expose %d\n", RC_DoExpose(rc));
  fflush(stdout);

  XtAppAddTimeOut(app, seconds * 1000 + 100, quit, NULL);
  while (!done) XtAppProcessEvent(app, XtIMAll);
  XtDestroyWidget(top);
  return 0;
}
