// The toolkit's private macros (IntrinsicP.h, with its debugging
// XtCheckSubclass) against the procedures of the same names.
#include <gtest/gtest.h>

// Each accessor is called twice on the same widget: with its name in parentheses, which stops
// function-like macro expansion and reaches the procedure, and bare, which expands the toolkit's
// macro. The results must match. The procedure forms must also raise the nil trap on a NIL widget
// or class. XtCheckSubclass must report through the application's error handler with the same
// arguments as the macro. DEBUG is defined before the headers so that IntrinsicP.h supplies its
// checking XtCheckSubclass macro, not an empty one.
#define DEBUG 1
#include "traps.h"
#include "mac_IntrinsicP.h"
#include "widgets.h"
#include "xvfb.h"

#include <X11/ShellP.h>
#include <setjmp.h>

namespace {

// Compares the macros across different class records: a shell, Motif primitives, a manager and a
// plain Core widget.
TEST(Intrinsics, AccessorsReadWhatTheMacrosRead) {
  for (Widget w : {widgets().shell, widgets().label, widgets().row_column, widgets().text, widgets().core}) {
    EXPECT_EQ((XtClass)(w), XtClass(w));
    EXPECT_EQ((XtSuperclass)(w), XtSuperclass(w));
    EXPECT_EQ((XtParent)(w), XtParent(w));
    EXPECT_EQ((XtScreen)(w), XtScreen(w));
    EXPECT_EQ((XtDisplay)(w), XtDisplay(w));
    EXPECT_EQ((XtWindow)(w), XtWindow(w));
    EXPECT_EQ((XtIsRealized)(w), XtIsRealized(w));
  }
  EXPECT_TRUE((XtIsRealized)(widgets().label));
  // A new shell is never realized, so XtIsRealized is also checked on its false side; the shell is
  // destroyed afterwards.
  Widget unrealized = test_shell("unrealized");
  EXPECT_FALSE((XtIsRealized)(unrealized));
  XtDestroyWidget(unrealized);
}

// raises_nil runs each call in a protected block and expects the invalidLocation trap; only the
// parenthesized procedure forms are tried.
TEST(Intrinsics, NilWidgetsTrap) {
  EXPECT_TRUE(raises_nil([] { (void)(XtClass)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(XtSuperclass)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(XtParent)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(XtScreen)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(XtDisplay)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(XtWindow)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(XtIsRealized)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (XtCheckSubclass)(nullptr, widgetClass, const_cast<char *>("m")); }));
}

TEST(Intrinsics, SuperclassOfTheRootClassIsNilAndANilClassTraps) {
  // The copy is changed instead of the live widget, so the real widget and its class stay
  // untouched.
  CoreRec fake = *reinterpret_cast<CoreRec *>(widgets().core);
  WidgetClassRec root = *objectClass;  // objectClass is the root: no superclass
  fake.core.widget_class = &root;
  EXPECT_EQ((XtSuperclass)(reinterpret_cast<Widget>(&fake)), nullptr);
  fake.core.widget_class = nullptr;
  // It is static because a lambda passed as a plain function pointer cannot capture; it points at
  // the stack copy, which is valid only inside this test.
  static Widget with_nil_class;
  with_nil_class = reinterpret_cast<Widget>(&fake);
  EXPECT_TRUE(raises_nil([] { (void)(XtSuperclass)(with_nil_class); }));
}

// The toolkit's error handler records the report and jumps back to the
// test: libXt ends the program when a handler returns.
struct Reported {
  int count;
  String name, type, klass, text;
  // Only the first three parameters are kept; num holds the count the toolkit passed.
  String params[3];
  Cardinal num;
};
Reported reported;
jmp_buf back;

// Has the XtErrorMsgHandler signature and jumps to back, which the caller must arm with setjmp
// just before each check.
void record_error(String name, String type, String klass, String text, String *params, Cardinal *num) {
  reported.count++;
  reported.name = name;
  reported.type = type;
  reported.klass = klass;
  reported.text = text;
  reported.num = *num;
  // The i < 3 bound keeps a longer parameter list from writing past params.
  for (Cardinal i = 0; i < *num && i < 3; i++) reported.params[i] = params[i];
  longjmp(back, 1);
}

TEST(Intrinsics, CheckSubclassReportsOnceWithItsThreeParameters) {
  Widget label = widgets().label;
  String message = const_cast<char *>("from the test");
  XtAppSetErrorMsgHandler(test_app(), record_error);
  reported = {};
  // Both passing checks share one setjmp; a report from either one leaves count at 1.
  if (setjmp(back) == 0) {
    (XtCheckSubclass)(label, xmLabelWidgetClass, message);
    (XtCheckSubclass)(label, xmPrimitiveWidgetClass, message);
  }
  EXPECT_EQ(reported.count, 0);
  // XmLabel is not a subclass of XmRowColumn, so this must report: first the procedure form, then
  // the macro below with the same arguments.
  if (setjmp(back) == 0) (XtCheckSubclass)(label, xmRowColumnWidgetClass, message);
  // Copied out before reported is cleared, so the macro's report stays separate.
  Reported ours = reported;
  reported = {};
  if (setjmp(back) == 0) XtCheckSubclass(label, xmRowColumnWidgetClass, message);
  Reported macro = reported;
  // Removes record_error, so a later toolkit error does not jump into this test's spent jmp_buf.
  XtAppSetErrorMsgHandler(test_app(), nullptr);
  EXPECT_EQ(ours.count, 1);
  EXPECT_EQ(macro.count, 1);
  EXPECT_STREQ(ours.name, "subclassMismatch");
  EXPECT_STREQ(ours.type, "xtCheckSubclass");
  EXPECT_STREQ(ours.klass, "XtToolkitError");
  EXPECT_STREQ(ours.text, "Widget class %s found when subclass of %s expected: %s");
  EXPECT_EQ(ours.num, 3u);
  // The parameters are the widget's class name, the expected class name, and then the caller's
  // message, compared by address.
  EXPECT_STREQ(ours.params[0], "XmLabel");
  EXPECT_STREQ(ours.params[1], "XmRowColumn");
  EXPECT_EQ(ours.params[2], message);
  for (int i = 0; i < 3; i++) EXPECT_STREQ(ours.params[i], macro.params[i]);
  EXPECT_STREQ(ours.text, macro.text);
  EXPECT_TRUE(raises_nil([] { (XtCheckSubclass)(widgets().label, nullptr, const_cast<char *>("m")); }));
}

TEST(Intrinsics, BeginSetsTheShellFlagsAndCopiesTheCoreClassOnce) {
  // Zero here means BEGIN has not yet run in this process.
  EXPECT_EQ(mac_IntrinsicP__XtShellPositionValid, 0);
  mac_IntrinsicP_BEGIN();
  EXPECT_EQ(mac_IntrinsicP__XtShellPositionValid, _XtShellPositionValid);
  EXPECT_EQ(mac_IntrinsicP__XtShellNotReparented, _XtShellNotReparented);
  EXPECT_EQ(mac_IntrinsicP__XtShellPPositionOK, _XtShellPPositionOK);
  EXPECT_EQ(mac_IntrinsicP__XtShellGeometryParsed, _XtShellGeometryParsed);
  EXPECT_EQ(memcmp(&mac_IntrinsicP_coreClassRec, &widgetClassRec, sizeof widgetClassRec), 0);
  String name = widgetClassRec.core_class.class_name;
  widgetClassRec.core_class.class_name = const_cast<char *>("changed");
  // Changing the source record and zeroing the flag show whether a second BEGIN copies again; it
  // must not.
  mac_IntrinsicP__XtShellPositionValid = 0;
  mac_IntrinsicP_BEGIN();
  EXPECT_EQ(mac_IntrinsicP__XtShellPositionValid, 0);
  EXPECT_EQ(mac_IntrinsicP_coreClassRec.core_class.class_name, name);
  // Restores the class name and a nonzero flag, because BEGIN will not repeat its copies for later
  // tests.
  widgetClassRec.core_class.class_name = name;
  mac_IntrinsicP__XtShellPositionValid = 1;
}

}  // namespace
