// mac_IntrinsicP: the toolkit's private accessor macros as procedures under
// the macros' own names, so that programs that cannot expand C macros link
// against them as if the toolkit exported them.
//
// Seven names (XtClass, XtSuperclass, XtParent, XtScreen, XtDisplay,
// XtWindow, XtIsRealized) are also functions of libXt. The library is built
// with hidden visibility: a program that links it gets these definitions for
// its own calls, while libXt and libXm keep calling their own, which read the
// same fields. Nothing in the toolkit is replaced.
#include "mac_IntrinsicP.h"

#include "krt_services.h"

namespace {

bool initialised = false;

// The toolkit's core class record, copied word for word.
static_assert(sizeof(WidgetClassRec) == 29 * 4, "core class record of 29 words");

Widget checked(Widget w) {
  if (w == nullptr) KRT_TRAP_NIL();
  return w;
}

template <typename T>
T *nil_checked(T *p) {
  if (p == nullptr) KRT_TRAP_NIL();
  return p;
}

}  // namespace

extern "C" {

uint8_t mac_IntrinsicP__XtShellPositionValid;
uint8_t mac_IntrinsicP__XtShellNotReparented;
uint8_t mac_IntrinsicP__XtShellPPositionOK;
uint8_t mac_IntrinsicP__XtShellGeometryParsed;

WidgetClass(XtClass)(Widget w) { return checked(w)->core.widget_class; }

WidgetClass(XtSuperclass)(Widget w) { return nil_checked((XtClass)(w))->core_class.superclass; }

Widget(XtParent)(Widget w) { return checked(w)->core.parent; }

Screen *(XtScreen)(Widget w) { return checked(w)->core.screen; }

// A widget without a screen traps instead of reading through NIL.
Display *(XtDisplay)(Widget w) { return DisplayOfScreen(nil_checked(checked(w)->core.screen)); }

Window(XtWindow)(Widget w) { return checked(w)->core.window; }

// The toolkit's XtWindowOfObject reads through its argument: test it first.
Boolean(XtIsRealized)(Widget w) { return XtWindowOfObject(checked(w)) != None; }

// The toolkit's XtIsSubclass reads through the widget, so the widget is
// tested before it rather than after.
void(XtCheckSubclass)(Widget w, WidgetClass wc, String message) {
  if (XtIsSubclass(checked(w), wc)) return;
  String params[3];
  Cardinal count = 3;
  params[0] = nil_checked(w->core.widget_class)->core_class.class_name;
  params[1] = nil_checked(wc)->core_class.class_name;
  params[2] = message;
  // The toolkit declares XtAppErrorMsg as never returning (libXt ends the
  // program when a handler returns). Should a toolkit return, so does this
  // procedure: the call goes through a pointer the compiler cannot see
  // through, so nothing after it is assumed dead.
  void (*volatile report)(XtAppContext, _Xconst char *, _Xconst char *, _Xconst char *, _Xconst char *, String *,
                          Cardinal *) = XtAppErrorMsg;
  report(XtWidgetToApplicationContext(w), "subclassMismatch", "xtCheckSubclass", "XtToolkitError",
         "Widget class %s found when subclass of %s expected: %s", params, &count);
}

WidgetClassRec mac_IntrinsicP_coreClassRec;

void mac_IntrinsicP_BEGIN(void) {
  if (initialised) return;
  mac_IntrinsicP_coreClassRec = widgetClassRec;
  initialised = true;
  mac_IntrinsicP__XtShellPositionValid = 1;
  mac_IntrinsicP__XtShellNotReparented = 2;
  mac_IntrinsicP__XtShellPPositionOK = 4;
  mac_IntrinsicP__XtShellGeometryParsed = 8;
}

}  // extern "C"
