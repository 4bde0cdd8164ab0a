// Class tests, fast-subclass flags, class extensions and caches, class
// method callers, protocol procedures, images and the small predicates:
// against Motif's macros where Motif 2.3.8 has them, else against the rule
// the procedure follows, on real widgets or on copies of real classes.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <utility>
#include <vector>

#include "traps.h"
#include "child.h"
#include "mac_IntrinsicP.h"
#include "widgets.h"
#include "xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/ArrowB.h>
#include <Xm/ArrowBG.h>
#include <Xm/DialogS.h>
#include <Xm/Display.h>
#include <Xm/DragC.h>
#include <Xm/DragIcon.h>
#include <Xm/DragOverS.h>
#include <Xm/DragOverSP.h>
#include <Xm/DrawingA.h>
#include <Xm/DrawnB.h>
#include <Xm/DropSMgr.h>
#include <Xm/DropTrans.h>
#include <Xm/ExtObjectP.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/SashP.h>
#include <Xm/Scale.h>
#include <Xm/Screen.h>
#include <Xm/ScrollBar.h>
#include <Xm/Separator.h>
#include <Xm/TearOffBP.h>
#include <Xm/ToggleB.h>
#include <Xm/VendorS.h>

// Checks that the library's functions named after Motif's private macros answer as the macros do:
// class and fast-subclass tests, flag bits, class-extension and cache lookups, class-method
// callers, window-manager protocol procedures, image creation and the small label, cascade, text
// and sensitivity predicates. Writing a name in parentheses stops the preprocessor from expanding
// a function-like macro, so `(name)(w)` calls the function while `name(w)` expands the macro, and
// each test compares the two on the same input. The inputs are real widgets from widgets() or
// private copies of class records whose method slots are replaced by recorders that store each
// call in `last`. Globals such as `manager`, `no_screen` and `calls` exist because the captureless
// lambdas given to raises_nil and used as method slots cannot reach locals. Tests that change a
// real widget or class pointer restore it before returning, because later tests use the same
// widgets.
extern "C" Dimension _XmStringBaseline(XmFontList fontlist, _XmString string);

namespace {

// The class each fast-subclass bit stands for, for the toolkit's test.
#define FAST_TEST_CLASSES(X)                                                                                    \
  X(XmIsCascadeButton, xmCascadeButtonWidgetClass) X(XmIsCascadeButtonGadget, xmCascadeButtonGadgetClass)       \
  X(XmIsCommandBox, xmCommandWidgetClass) X(XmIsDialogShell, xmDialogShellWidgetClass)                          \
  X(XmIsList, xmListWidgetClass) X(XmIsForm, xmFormWidgetClass) X(XmIsTextField, xmTextFieldWidgetClass)        \
  X(XmIsGadget, xmGadgetClass) X(XmIsLabel, xmLabelWidgetClass) X(XmIsLabelGadget, xmLabelGadgetClass)          \
  X(XmIsMainWindow, xmMainWindowWidgetClass) X(XmIsManager, xmManagerWidgetClass)                               \
  X(XmIsMenuShell, xmMenuShellWidgetClass) X(XmIsDrawnButton, xmDrawnButtonWidgetClass)                         \
  X(XmIsPrimitive, xmPrimitiveWidgetClass) X(XmIsPushButton, xmPushButtonWidgetClass)                           \
  X(XmIsPushButtonGadget, xmPushButtonGadgetClass) X(XmIsRowColumn, xmRowColumnWidgetClass)                     \
  X(XmIsScrollBar, xmScrollBarWidgetClass) X(XmIsScrolledWindow, xmScrolledWindowWidgetClass)                   \
  X(XmIsSelectionBox, xmSelectionBoxWidgetClass) X(XmIsSeparator, xmSeparatorWidgetClass)                       \
  X(XmIsSeparatorGadget, xmSeparatorGadgetClass) X(XmIsText, xmTextWidgetClass)                                 \
  X(XmIsToggleButton, xmToggleButtonWidgetClass) X(XmIsToggleButtonGadget, xmToggleButtonGadgetClass)           \
  X(XmIsDropTransfer, xmDropTransferObjectClass) X(XmIsDropSiteManager, xmDropSiteManagerObjectClass)           \
  X(XmIsDisplay, xmDisplayClass) X(XmIsScreen, xmScreenClass) X(XmIsArrowButton, xmArrowButtonWidgetClass)      \
  X(XmIsArrowButtonGadget, xmArrowButtonGadgetClass) X(XmIsBulletinBoard, xmBulletinBoardWidgetClass)           \
  X(XmIsDrawingArea, xmDrawingAreaWidgetClass) X(XmIsFileSelectionBox, xmFileSelectionBoxWidgetClass)           \
  X(XmIsFrame, xmFrameWidgetClass) X(XmIsMessageBox, xmMessageBoxWidgetClass) X(XmIsSash, xmSashWidgetClass)    \
  X(XmIsScale, xmScaleWidgetClass) X(XmIsPanedWindow, xmPanedWindowWidgetClass)                                 \
  X(XmIsDragIcon, xmDragIconObjectClass) X(XmIsTearOffButton, xmTearOffButtonWidgetClass)                       \
  X(XmIsDragOverShell, xmDragOverShellWidgetClass) X(XmIsDragContext, xmDragContextClass)

// Motif 2.3.8 has no macro for the world object; the toolkit's test is the rule.
#define XmIsWorldObject(w) XtIsSubclass(w, xmWorldClass)

// For every widget and every fast-subclass test, the function must return exactly 1 or 0, match
// the macro's truth, and match XtIsSubclass against the class named in the table.
TEST(Classes, FastSubclassTestsAgreeWithTheMacroAndTheToolkit) {
  int true_answers = 0;
  for (Widget w : widgets().all) {
// Each CHECK compares the function with its own macro and with the toolkit's subclass test, then
// adds the function's answer to the count of true answers.
#define CHECK(name, wc)                                                        \
  EXPECT_EQ((name)(w), name(w) ? 1 : 0) << #name << " " << XtName(w);         \
  EXPECT_EQ((name)(w), XtIsSubclass(w, wc) ? 1 : 0) << #name << " " << XtName(w); \
  true_answers += (name)(w);
    FAST_TEST_CLASSES(CHECK)
#undef CHECK
  }
  // More than 40 true answers shows that the widget set covers many classes, so the comparisons
  // are not made only on false answers.
  EXPECT_GT(true_answers, 40);
// KRT_XM_FAST_TESTS gives three fields per test and only the name is used here; a nil widget is
// expected to trap, as raises_nil reports.
#define CHECK(name, bit, MOTIF_BIT) EXPECT_TRUE(raises_nil([] { (void)(name)(nullptr); })) << #name;
  KRT_XM_FAST_TESTS(CHECK)
#undef CHECK
}

// Same comparison for the tests that the toolkit answers through XtIsSubclass, followed by a
// nil-widget trap check for each of them.
TEST(Classes, ToolkitSubclassTestsAgreeWithTheMacros) {
  for (Widget w : widgets().all) {
#define CHECK(name, wc) EXPECT_EQ((name)(w), name(w) ? 1 : 0) << #name << " " << XtName(w);
    KRT_XM_CLASS_TESTS(CHECK)
#undef CHECK
  }
  // The shell gives the vendor-shell test at least one true answer to be checked against.
  EXPECT_TRUE((XmIsVendorShell)(widgets().shell));
#define CHECK(name, wc) EXPECT_TRUE(raises_nil([] { (void)(name)(nullptr); })) << #name;
  KRT_XM_CLASS_TESTS(CHECK)
#undef CHECK
}

// A class with no Motif extension in its chain has no fast-subclass bits, so every test on it is
// false.
TEST(Classes, NonMotifClassesAreNeverFastSubclasses) {
  Widget core = widgets().core;  // the toolkit's own core class: no Motif extension
  // The loop covers all 256 values that an unsigned char bit number can take.
  for (int bit = 0; bit < 256; bit++) EXPECT_FALSE((_XmIsFastSubclass)(widgetClass, static_cast<unsigned char>(bit)));
  EXPECT_FALSE((XmIsPrimitive)(core));
  EXPECT_FALSE((XmIsManager)(core));
}

// Each of the 256 possible flag bytes is checked, and each function must return 1 or 0 where the
// macro returns any nonzero value.
TEST(Classes, FlagByteTestsMatchTheMacros) {
  for (int mask = 0; mask < 256; mask++) {
    unsigned char m = static_cast<unsigned char>(mask);
    EXPECT_EQ((XmIsTorn)(m), XmIsTorn(m) ? 1 : 0);
    EXPECT_EQ((XmIsTearOffShellDescendant)(m), XmIsTearOffShellDescendant(m) ? 1 : 0);
    EXPECT_EQ((XmPopupPosted)(m), XmPopupPosted(m) ? 1 : 0);
  }
  // Worked case from the asserts: a byte with both low bits set counts as torn but not as posted.
  EXPECT_TRUE((XmIsTorn)(0x03));
  EXPECT_FALSE((XmPopupPosted)(0x03));
}

// The fixed seed 14 makes the 20 random 32-byte flag arrays the same on every run, so a failure
// can be repeated.
TEST(Classes, FlagsBitsMatchTheMacros) {
  std::mt19937 random(14);
  for (int round = 0; round < 20; round++) {
    unsigned char flags[32], ours[32], macro[32];
    for (auto &b : flags) b = static_cast<unsigned char>(random());
    for (int bit = 0; bit < 256; bit++) {
      unsigned char b = static_cast<unsigned char>(bit);
      // The macro's expression has type int, so it is cast to compare with the function's unsigned
      // char result.
      ASSERT_EQ((_XmGetFlagsBit)(flags, b), static_cast<unsigned char>(_XmGetFlagsBit(flags, b)));
      // Both copies start from the same array, and comparing all 32 bytes also catches a set that
      // writes the wrong byte.
      memcpy(ours, flags, 32);
      memcpy(macro, flags, 32);
      (_XmSetFlagsBit)(ours, b);
      _XmSetFlagsBit(macro, b);
      ASSERT_EQ(memcmp(ours, macro, 32), 0) << bit;
    }
  }
  // Bit 10 lies in byte 10/8 = 1 under mask 1 << (10 % 8) = 0x04, so the get returns the mask
  // 0x04, not 1. With 0xFB only that bit is clear, so the result is 0.
  unsigned char flags[32] = {0, 0x04};
  EXPECT_EQ((_XmGetFlagsBit)(flags, 10), 0x04);
  flags[1] = 0xFB;
  EXPECT_EQ((_XmGetFlagsBit)(flags, 10), 0);
}

// A private copy of a real Motif class with a copy of its base class
// extension, and a widget of it, so registrations change nothing real.
struct PrivateClass {
  // Copy of the label class record. Its extension pointer is moved to `ext`, so fast-subclass
  // registration writes only into this copy.
  XmLabelClassRec wc;
  XmBaseClassExtRec ext;
  XmGenericClassExtRec other;  // an extension of another owner, chained in front when asked
  XmLabelRec widget;

  // other_first decides whether a lookup must step past a foreign record before it finds Motif's.
  explicit PrivateClass(bool other_first) {
    // The label is fetched first so that its class is initialised and carries its base extension
    // before being copied.
    Widget label = widgets().label;  // the class is initialised with its first widget
    wc = *reinterpret_cast<XmLabelClassRec *>(xmLabelWidgetClass);
    auto head = static_cast<XmBaseClassExt>(wc.core_class.extension);
    // The copied head must be Motif's record; a different first record would make `ext` the wrong
    // type.
    EXPECT_EQ(head->record_type, XmQmotif);
    ext = *head;
    wc.core_class.extension = &ext;
    other = {};
    other.record_type = XrmStringToQuark("someone else");
    // With other_first the chain becomes other, then ext, then whatever followed the real
    // extension; without it `other` stays off the chain.
    other.next_extension = &ext;
    if (other_first) wc.core_class.extension = &other;
    // The label widget's record is copied, then its class is switched, so XtClass on w() yields
    // the private copy.
    widget = *reinterpret_cast<XmLabelWidget>(label);
    widget.core.widget_class = reinterpret_cast<WidgetClass>(&wc);
  }
  WidgetClass cls() { return reinterpret_cast<WidgetClass>(&wc); }
  Widget w() { return reinterpret_cast<Widget>(&widget); }
};

// For both chain orders, registering the push-button bit sets it, a second registration changes
// nothing, no other bit moves, and the label bit is kept.
TEST(Classes, FastSubclassInitSetsOnlyItsBit) {
  for (bool other_first : {false, true}) {
    PrivateClass p(other_first);
    unsigned char before[32];
    memcpy(before, p.ext.flags, 32);
    EXPECT_FALSE((XmIsPushButton)(p.w()));
    (_XmFastSubclassInit)(p.cls(), XmPUSH_BUTTON_BIT);
    EXPECT_TRUE((XmIsPushButton)(p.w()));
    (_XmFastSubclassInit)(p.cls(), XmPUSH_BUTTON_BIT);
    EXPECT_TRUE((XmIsPushButton)(p.w()));
    // Expected flags are the saved ones plus a single bit: byte XmPUSH_BUTTON_BIT / 8, mask 1 <<
    // (XmPUSH_BUTTON_BIT % 8).
    before[XmPUSH_BUTTON_BIT / 8] |= 1 << (XmPUSH_BUTTON_BIT % 8);
    EXPECT_EQ(memcmp(before, p.ext.flags, 32), 0);
    EXPECT_TRUE((XmIsLabel)(p.w()));
    // The test expects _Xm_fastPtr to hold the same slot address that a fresh lookup of Motif's
    // record returns.
    EXPECT_EQ(_Xm_fastPtr, (_XmGetBaseClassExtPtr)(p.cls(), XmQmotif));
    // The macro registers the same way.
    PrivateClass q(other_first);
    _XmFastSubclassInit(q.cls(), XmPUSH_BUTTON_BIT);
    EXPECT_EQ(memcmp(q.ext.flags, p.ext.flags, 32), 0);
  }
}

// Function and macro lookups must return the same slot for both chain orders, and for a quark no
// record carries.
TEST(Classes, ExtensionLookupsMatchTheMacros) {
  for (bool other_first : {false, true}) {
    PrivateClass p(other_first);
    EXPECT_EQ((_XmGetBaseClassExtPtr)(p.cls(), XmQmotif), _XmGetBaseClassExtPtr(p.cls(), XmQmotif));
    // The lookup returns the address of the link that holds the record, so dereferencing it gives
    // &p.ext.
    EXPECT_EQ(*(_XmGetBaseClassExtPtr)(p.cls(), XmQmotif), &p.ext);
    XrmQuark nobody = XrmStringToQuark("nobody");
    EXPECT_EQ((_XmGetBaseClassExtPtr)(p.cls(), nobody), _XmGetBaseClassExtPtr(p.cls(), nobody));
  }
  // A chain without Motif's record: every test is FALSE, registration a no-op.
  PrivateClass p(true);
  // Cutting the foreign record's link leaves a chain without Motif's record.
  p.other.next_extension = nullptr;
  EXPECT_FALSE((XmIsLabel)(p.w()));
  (_XmFastSubclassInit)(p.cls(), XmPUSH_BUTTON_BIT);
  EXPECT_FALSE((XmIsPushButton)(p.w()));
  // On real classes each extension accessor must give the same pointer as its macro.
  for (WidgetClass wc : {xmPushButtonWidgetClass, xmLabelWidgetClass, xmLabelGadgetClass, xmRowColumnWidgetClass}) {
    EXPECT_EQ((_XmBCE)(wc), _XmBCE(wc));
    EXPECT_EQ((_XmBCEPTR)(wc), _XmBCEPTR(wc));
    EXPECT_EQ((_XmGetBaseClassExtPtr)(wc, XmQmotif), _XmGetBaseClassExtPtr(wc, XmQmotif));
  }
  for (WidgetClass wc : {xmPushButtonWidgetClass, xmLabelWidgetClass, xmTextFieldWidgetClass}) {
    EXPECT_EQ((PCEPTR)(wc), PCEPTR(wc));
    EXPECT_EQ((_XmGetPrimitiveClassExtPtr)(wc, XmQmotif), _XmGetPrimitiveClassExtPtr(wc, XmQmotif));
  }
  for (WidgetClass wc : {xmLabelGadgetClass, xmPushButtonGadgetClass, xmSeparatorGadgetClass}) {
    EXPECT_EQ((GCEPTR)(wc), GCEPTR(wc));
    EXPECT_EQ((_XmGetGadgetClassExtPtr)(wc, XmQmotif), _XmGetGadgetClassExtPtr(wc, XmQmotif));
  }
  // Each accessor and lookup is expected to trap on a nil class.
  EXPECT_TRUE(raises_nil([] { (void)(_XmBCE)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(_XmBCEPTR)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(PCEPTR)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(GCEPTR)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(_XmGetBaseClassExtPtr)(nullptr, XmQmotif); }));
  EXPECT_TRUE(raises_nil([] { (void)(_XmGetPrimitiveClassExtPtr)(nullptr, XmQmotif); }));
  EXPECT_TRUE(raises_nil([] { (void)(_XmGetGadgetClassExtPtr)(nullptr, XmQmotif); }));
  EXPECT_TRUE(raises_nil([] { (void)(_XmIsFastSubclass)(nullptr, 1); }));
}

// The cache-part functions take no widget while the macros take one, so a null widget fills the
// macro's parameter.
TEST(Classes, CachePartsAndCacheRecordsMatchTheMacros) {
  Widget unused = nullptr;
  (void)unused;
#define CHECK(name, Class, variable) EXPECT_EQ((name)(), name(unused)) << #name;
  KRT_XM_CLASS_CACHES(CHECK)
#undef CHECK
  XmCacheClassPartPtr cascade = (CBG_ClassCachePart)(xmCascadeButtonGadgetClass);
  EXPECT_EQ(cascade, CBG_ClassCachePart(unused));
  EXPECT_TRUE(raises_nil([] { (void)(CBG_ClassCachePart)(nullptr); }));
  // The nullary function reads the global class pointer at call time, so clearing it must make the
  // call trap; the pointer is restored for later tests.
  WidgetClass saved = xmLabelGadgetClass;
  xmLabelGadgetClass = nullptr;
  EXPECT_TRUE(raises_nil([] { (void)(LabG_ClassCachePart)(); }));
  xmLabelGadgetClass = saved;
  for (XmCacheClassPartPtr cp : {(LabG_ClassCachePart)(), (PBG_ClassCachePart)(), (SEPG_ClassCachePart)(),
                                 (TBG_ClassCachePart)(), cascade}) {
    // ClassCacheHead yields a struct with no == operator, so the two results are compared byte for
    // byte.
    XmGadgetCache head = (ClassCacheHead)(cp);
    EXPECT_EQ(memcmp(&head, &ClassCacheHead(cp), sizeof head), 0);
    EXPECT_EQ((ClassCacheCopy)(cp), ClassCacheCopy(cp));
    EXPECT_EQ((ClassCacheCompare)(cp), ClassCacheCompare(cp));
  }
  // A gadget's cache pointer is the data of its cache reference record.
  auto ref = reinterpret_cast<XmGadgetCacheRef *>(DataToGadgetCache((LabG_Cache)(widgets().label_gadget)));
  EXPECT_EQ((CacheDataPtr)(ref), CacheDataPtr(ref));
  EXPECT_EQ((CacheDataPtr)(ref), static_cast<XtPointer>((LabG_Cache)(widgets().label_gadget)));
  EXPECT_TRUE(raises_nil([] { (void)(ClassCacheHead)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(ClassCacheCopy)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(ClassCacheCompare)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(CacheDataPtr)(nullptr); }));
}

// Calls made by the class methods of the copied classes below.
struct Call {
  // Slot name recorded by the stub.
  const char *method;
  // Each argument of the call, converted by word().
  std::vector<uintptr_t> words;
};
// Written by every recording stub. It is global because the stubs are captureless lambdas
// converted to plain function pointers.
Call last;

// Pointers are reinterpreted and integers cast, so the arguments of any type become comparable
// words.
template <typename T>
uintptr_t word(T v) {
  if constexpr (std::is_pointer_v<T>) return reinterpret_cast<uintptr_t>(v);
  else return static_cast<uintptr_t>(v);
}
template <typename... A>
void record(const char *method, A... values) {
  last = {method, {word(values)...}};
}

// Argument at position i gets 0x1000 * i + 0x5A, e.g. 0x105A for the first and 0x205A for the
// second, so swapped arguments show in the recorded words.
template <typename T>
T distinctive(unsigned i) {
  uintptr_t v = 0x1000 * i + 0x5A;
  if constexpr (std::is_pointer_v<T>) return reinterpret_cast<T>(v);
  else return static_cast<T>(v);
}
// The index pack gives each parameter after the manager its position, so the k-th gets
// distinctive(k + 1) converted to its own type. The return value is discarded.
template <typename R, typename... P, size_t... I>
void call_distinct(R (*f)(XmDropSiteManagerObject, P...), XmDropSiteManagerObject m, std::index_sequence<I...>) {
  (void)f(m, distinctive<P>(I + 1)...);
}
template <typename R, typename... P>
void call_distinct(R (*f)(XmDropSiteManagerObject, P...), XmDropSiteManagerObject m) {
  call_distinct(f, m, std::index_sequence_for<P...>{});
}

#define KRT_XM_UNPAREN(...) __VA_ARGS__

// Copy of the drop-site manager class with every method slot replaced by a recorder, plus a bare
// object whose class is that copy.
struct PrivateManager {
  XmDropSiteManagerClassRec wc;
  ObjectRec object;
  PrivateManager() {
    wc = xmDropSiteManagerClassRec;
// KRT_XM_UNPAREN strips the parentheses from the table's argument list so the arguments become
// record's arguments; the stub returns a value-initialised Result.
#define STUB(name, slot, Result, params, args) \
  wc.dropManager_class.slot = [] params -> Result { record(#slot, KRT_XM_UNPAREN args); return Result(); };
    KRT_XM_DSM_METHODS(STUB)
#undef STUB
    object = {};
    object.object.widget_class = reinterpret_cast<WidgetClass>(&wc);
  }
  XmDropSiteManagerObject m() { return reinterpret_cast<XmDropSiteManagerObject>(&object); }
};
// Lets the raises_nil lambdas reach the private manager, since they cannot capture it.
PrivateManager *manager;

// Each procedure is called through wrapper lambdas, first as the function and then as the macro,
// with the same distinct arguments. Both must reach the named slot with equal words whose first
// word is the manager. A nulled slot and a nil manager must each trap.
TEST(Classes, DropSiteManagerProceduresCallTheirSlotLikeTheMacros) {
  PrivateManager p;
  manager = &p;
#define CHECK(name, slot, Result, params, args)                                \
  {                                                                            \
    last = {};                                                                 \
    call_distinct(+[] params -> Result { return (name) args; }, p.m());        \
    Call ours = last;                                                          \
    last = {};                                                                 \
    call_distinct(+[] params -> Result { return name args; }, p.m());          \
    EXPECT_STREQ(ours.method, #slot);                                            \
    EXPECT_STREQ(last.method, #slot);                                            \
    EXPECT_EQ(ours.words, last.words) << #name;                                  \
    EXPECT_EQ(ours.words.at(0), word(p.m())) << #name;                          \
    auto saved = p.wc.dropManager_class.slot;                                  \
    p.wc.dropManager_class.slot = nullptr;                                     \
    EXPECT_TRUE(raises_nil([] { call_distinct(+[] params -> Result { return (name) args; }, manager->m()); })) \
        << #name " without method";                                            \
    p.wc.dropManager_class.slot = saved;                                       \
    EXPECT_TRUE(raises_nil([] { call_distinct(+[] params -> Result { return (name) args; }, nullptr); })) \
        << #name;                                                              \
  }
  KRT_XM_DSM_METHODS(CHECK)
#undef CHECK
  (DSMCreateTable)(p.m());
  EXPECT_EQ(last.words.size(), 1u);
  // With no class pointer, even finding the slot must trap.
  p.object.object.widget_class = nullptr;
  EXPECT_TRUE(raises_nil([] { (DSMCreateTable)(manager->m()); }));
}

// A core class copy whose expose recorder captures the call, and a widget record copied from the
// core widget that is switched to that class.
TEST(Classes, ExposeAndDragMethodsAreCalledWithTheirArguments) {
  static WidgetClassRec core_class;
  core_class = *widgetClass;
  core_class.core_class.expose = [](Widget w, XEvent *e, Region r) { record("expose", w, e, r); };
  static CoreRec fake;
  fake = *reinterpret_cast<CoreRec *>(widgets().core);
  fake.core.widget_class = &core_class;
  Widget w = reinterpret_cast<Widget>(&fake);
  (DOExpose)(w);
  Call ours = last;
  DOExpose(w);
  EXPECT_STREQ(ours.method, "expose");
  EXPECT_EQ(ours.words, last.words);
  // The exposure procedure passes the widget with a null event and a null region.
  EXPECT_EQ(ours.words, (std::vector<uintptr_t>{word(w), 0, 0}));
  core_class.core_class.expose = nullptr;
  EXPECT_TRUE(raises_nil([] { (DOExpose)(reinterpret_cast<Widget>(&fake)); }));
  // A nil class and a nil widget must each trap as well.
  fake.core.widget_class = nullptr;
  EXPECT_TRUE(raises_nil([] { (DOExpose)(reinterpret_cast<Widget>(&fake)); }));
  EXPECT_TRUE(raises_nil([] { (DOExpose)(nullptr); }));

  // The drag context is zeroed and only its class and parent are set, enough for the start, cancel
  // and display lookups.
  static XmDragContextClassRec drag_class;
  drag_class = xmDragContextClassRec;
  drag_class.drag_class.start = [](XmDragContext dc, Widget src, XEvent *e) { record("start", dc, src, e); };
  drag_class.drag_class.cancel = [](XmDragContext dc) { record("cancel", dc); };
  static XmDragContextRec dc;
  memset(&dc, 0, sizeof dc);
  dc.core.widget_class = reinterpret_cast<WidgetClass>(&drag_class);
  dc.core.parent = widgets().xm_display;
  // The event address is only recorded by the stub, so any distinct value serves.
  auto event = reinterpret_cast<XEvent *>(0x5000);
  (_XmDragStart)(&dc, widgets().label, event);
  EXPECT_STREQ(last.method, "start");
  EXPECT_EQ(last.words, (std::vector<uintptr_t>{word(&dc), word(widgets().label), word(event)}));
  (_XmDragCancel)(&dc);
  EXPECT_STREQ(last.method, "cancel");
  EXPECT_EQ(last.words, (std::vector<uintptr_t>{word(&dc)}));
  // The drag display is the drag context's parent.
  EXPECT_EQ((_XmDCtoDD)(&dc), widgets().xm_display);
  drag_class.drag_class.start = nullptr;
  drag_class.drag_class.cancel = nullptr;
  EXPECT_TRUE(raises_nil([] { (_XmDragStart)(&dc, nullptr, nullptr); }));
  EXPECT_TRUE(raises_nil([] { (_XmDragCancel)(&dc); }));
  dc.core.widget_class = nullptr;
  EXPECT_TRUE(raises_nil([] { (_XmDragCancel)(&dc); }));
  EXPECT_TRUE(raises_nil([] { (_XmDragStart)(nullptr, nullptr, nullptr); }));
  EXPECT_TRUE(raises_nil([] { (_XmDragCancel)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(_XmDCtoDD)(nullptr); }));
}

// The protocols a shell announces to the window manager.
bool announces(Widget shell, Atom protocol) {
  // Reads the WM_PROTOCOLS property of the shell's window after test_flush. The list is freed only
  // when XGetWMProtocols reports success.
  Atom *list = nullptr;
  int count = 0;
  bool found = false;
  test_flush();
  if (XGetWMProtocols(XtDisplay(shell), XtWindow(shell), &list, &count) != 0) {
    for (int i = 0; i < count; i++) found |= list[i] == protocol;
    XFree(list);
  }
  return found;
}

// Each callback adds its client data, so weights 1, 10 and 100 show which callbacks ran and how
// often.
int calls;
void count_call(Widget, XtPointer data, XtPointer) { calls += static_cast<int>(reinterpret_cast<uintptr_t>(data)); }

// The window manager's message for a protocol, delivered to the shell.
void deliver(Widget shell, Atom protocol) {
  // Builds a 32-bit WM_PROTOCOLS client message naming the protocol, as the window manager sends
  // it, then flushes before the counts are checked.
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = XtWindow(shell);
  e.xclient.message_type = XInternAtom(XtDisplay(shell), "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(protocol);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(XtDisplay(shell), XtWindow(shell), False, NoEventMask, &e);
  test_flush();
}

// Each protocol operation is done through the function and then the macro, and must change the
// announced list or the callback count the same way.
TEST(Classes, WindowManagerProtocolsWorkAsTheMacrosDo) {
  Widget shell = widgets().shell;
  Display *d = XtDisplay(shell);
  EXPECT_EQ((XM_WM_PROTOCOL_ATOM)(shell), XM_WM_PROTOCOL_ATOM(shell));
  EXPECT_EQ((XM_WM_PROTOCOL_ATOM)(shell), XInternAtom(d, "WM_PROTOCOLS", False));
  Atom take_focus = XInternAtom(d, "WM_TAKE_FOCUS", False);
  Atom save = XInternAtom(d, "WM_SAVE_YOURSELF", False);
  (XmAddWMProtocols)(shell, &save, 1);
  EXPECT_TRUE(announces(shell, save));
  (XmRemoveWMProtocols)(shell, &save, 1);
  EXPECT_FALSE(announces(shell, save));
  XmAddWMProtocols(shell, &save, 1);
  EXPECT_TRUE(announces(shell, save));
  // Removed so the save-yourself protocol does not stay on the shared shell.
  XmRemoveWMProtocols(shell, &save, 1);

  calls = 0;
  (XmAddWMProtocolCallback)(shell, take_focus, count_call, reinterpret_cast<XtPointer>(1));
  deliver(shell, take_focus);
  EXPECT_EQ(calls, 1);
  // Motif withdraws an inactive protocol from the window manager (its
  // callbacks still run when a message comes).
  EXPECT_TRUE(announces(shell, take_focus));
  (XmDeactivateWMProtocol)(shell, take_focus);
  EXPECT_FALSE(announces(shell, take_focus));
  (XmActivateWMProtocol)(shell, take_focus);
  EXPECT_TRUE(announces(shell, take_focus));
  XmDeactivateWMProtocol(shell, take_focus);
  EXPECT_FALSE(announces(shell, take_focus));
  XmActivateWMProtocol(shell, take_focus);
  EXPECT_TRUE(announces(shell, take_focus));
  (XmSetWMProtocolHooks)(shell, take_focus, count_call, reinterpret_cast<XtPointer>(10), count_call,
                         reinterpret_cast<XtPointer>(100));
  deliver(shell, take_focus);
  // Worked count: 1 from before, plus hook 10, callback 1 and post-hook 100, gives 112.
  EXPECT_EQ(calls, 112);
  XmSetWMProtocolHooks(shell, take_focus, nullptr, nullptr, nullptr, nullptr);
  deliver(shell, take_focus);
  // With the hooks cleared only the callback runs: 112 + 1 = 113.
  EXPECT_EQ(calls, 113);
  (XmRemoveWMProtocolCallback)(shell, take_focus, count_call, reinterpret_cast<XtPointer>(1));
  deliver(shell, take_focus);
  // With the callback removed nothing runs, so calls stays 113.
  EXPECT_EQ(calls, 113);
  XmAddWMProtocolCallback(shell, take_focus, count_call, reinterpret_cast<XtPointer>(1));
  deliver(shell, take_focus);
  // Added again through the macro: 114. The final removal leaves the shell without the callback.
  EXPECT_EQ(calls, 114);
  XmRemoveWMProtocolCallback(shell, take_focus, count_call, reinterpret_cast<XtPointer>(1));
}

// Copy of the shell's core record with a nil screen, global so the lambdas can reach it.
CoreRec no_screen;

// Calls f on the shell with every further parameter value-initialised.
template <typename... P>
void call_on(void (*f)(Widget, P...), Widget shell) {
  f(shell, P{}...);
}

// The trap must come before any request reaches the server; an unchanged NextRequest shows that no
// atom was interned.
TEST(Classes, ProtocolProceduresTrapOnANilScreenBeforeInterning) {
  no_screen = *reinterpret_cast<CoreRec *>(widgets().shell);
  no_screen.core.screen = nullptr;
  unsigned long before = NextRequest(test_display());
  EXPECT_TRUE(raises_nil([] {
    Atom a = 1;
    (XmAddWMProtocols)(reinterpret_cast<Widget>(&no_screen), &a, 1);
  }));
  EXPECT_EQ(NextRequest(test_display()), before);
  EXPECT_TRUE(raises_nil([] { (void)(XM_WM_PROTOCOL_ATOM)(reinterpret_cast<Widget>(&no_screen)); }));
// The table's params declare the shell as s, so each lambda calls the procedure with s and the
// table's remaining arguments, once on nil and once on the screenless shell.
#define CHECK(name, function, params, args)                                                         \
  EXPECT_TRUE(raises_nil([] { call_on(+[] params { (name)(s, KRT_XM_UNPAREN args); }, nullptr); })) << #name; \
  EXPECT_TRUE(raises_nil([] {                                                                        \
    call_on(+[] params { (name)(s, KRT_XM_UNPAREN args); }, reinterpret_cast<Widget>(&no_screen));  \
  })) << #name " without screen";
  KRT_XM_WM_PROTOCOLS(CHECK)
#undef CHECK
  EXPECT_TRUE(raises_nil([] { (void)(XmGetDisplay)(reinterpret_cast<Widget>(&no_screen)); }));
  EXPECT_TRUE(raises_nil([] { (void)(XmGetDisplay)(nullptr); }));
  // On real widgets the display lookup agrees with the macro.
  for (Widget w : {widgets().shell, widgets().label, widgets().text}) EXPECT_EQ((XmGetDisplay)(w), XmGetDisplay(w));
}

// Motif 2.3.8's ShouldWordWrap: no resize-width condition, and the layout
// direction picks the scroll flag; the procedure keeps the resize-width
// condition and the horizontal flag. The two agree for left-to-right text
// that does not resize its width.
TEST(Classes, ShouldWordWrap) {
  // For each text widget, every combination of edit mode, wrap and horizontal scroll is tried,
  // first with resize width off and then on; the widget's data and mode are restored afterwards.
  for (Widget w : {widgets().text, widgets().scrolled_text}) {
    auto text = reinterpret_cast<XmTextWidget>(w);
    OutputData data = text->text.output->data;
    auto saved = *data;
    auto saved_mode = text->text.edit_mode;
    for (int mode : {XmSINGLE_LINE_EDIT, XmMULTI_LINE_EDIT}) {
      for (int wrap = 0; wrap <= 1; wrap++) {
        for (int scroll = 0; scroll <= 1; scroll++) {
          text->text.edit_mode = mode;
          data->wordwrap = wrap;
          data->scrollhorizontal = scroll;
          data->resizewidth = False;
          EXPECT_EQ((ShouldWordWrap)(data, text), ShouldWordWrap(data, text) ? 1 : 0) << mode << wrap << scroll;
          // Example: scrolled_text with wrap and scroll set gives false, because its parent is a
          // scrolled window; plain text with wrap in multi-line mode gives true.
          bool rule = wrap && !(scroll && XtClass(XtParent(w)) == xmScrolledWindowWidgetClass) &&
                      mode != XmSINGLE_LINE_EDIT;
          EXPECT_EQ((ShouldWordWrap)(data, text), rule ? 1 : 0);
          // Resizing width always forbids wrapping.
          data->resizewidth = True;
          EXPECT_FALSE((ShouldWordWrap)(data, text));
        }
      }
    }
    *data = saved;
    text->text.edit_mode = saved_mode;
  }
  // Static so the lambdas can use it. With wordwrap set the procedure goes on to read the nil
  // widget and must trap; with it clear it returns false first.
  static OutputDataRec data;
  data = {};
  data.wordwrap = True;
  EXPECT_TRUE(raises_nil([] { (void)(ShouldWordWrap)(nullptr, nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(ShouldWordWrap)(&data, nullptr); }));
  data.wordwrap = False;
  EXPECT_FALSE((ShouldWordWrap)(&data, nullptr));  // the widget is not reached
}

TEST(Classes, CreateImageMatchesTheMacro) {
  static char bits[64];
  // Widths around byte boundaries: 1 and 8 take one byte per line, 9 takes 2, 17 takes 3 and 64
  // takes 8, by (width + 7) / 8.
  for (unsigned width : {1u, 8u, 9u, 17u, 64u}) {
    XImage *ours = nullptr, *macro = nullptr;
    (_XmCreateImage)(&ours, test_display(), bits, width, 3, MSBFirst);
    _XmCreateImage(macro, test_display(), bits, width, 3, MSBFirst);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->bytes_per_line, macro->bytes_per_line);
    EXPECT_EQ(ours->bytes_per_line, static_cast<int>((width + 7) / 8));
    EXPECT_EQ(ours->width, macro->width);
    EXPECT_EQ(ours->height, macro->height);
    EXPECT_EQ(ours->depth, 1);
    EXPECT_EQ(ours->format, XYBitmap);
    EXPECT_EQ(ours->byte_order, MSBFirst);
    EXPECT_EQ(ours->bitmap_unit, 8);
    EXPECT_EQ(ours->bitmap_bit_order, LSBFirst);
    EXPECT_EQ(ours->bitmap_pad, macro->bitmap_pad);
    EXPECT_EQ(ours->data, bits);
    // Cleared so that XDestroyImage does not free the static bits.
    ours->data = macro->data = nullptr;  // the bits are ours
    XDestroyImage(ours);
    XDestroyImage(macro);
  }
  // Width 0xFFFFFFF9 plus 7 is 0x100000000, which overflows 32 bits, so the bytes-per-line
  // computation must trap.
  EXPECT_TRUE(raises(KRT_TRAP_wholeValueException, [] {
    XImage *image;
    (_XmCreateImage)(&image, test_display(), bits, 0xFFFFFFF9u, 1, LSBFirst);
  }));
  // A nil display must trap.
  EXPECT_TRUE(raises_nil([] {
    XImage *image;
    (_XmCreateImage)(&image, nullptr, bits, 9, 1, LSBFirst);
  }));
}

// Width 0 gives (0 + 7) / 8 = 0 bytes per line, yet an image is still made.
TEST(Classes, ImageOfWidthZeroHasNoBytesPerLine) {
  static char bits[1];
  XImage *image = nullptr;
  (_XmCreateImage)(&image, test_display(), bits, 0, 1, LSBFirst);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bytes_per_line, 0);
  image->data = nullptr;
  XDestroyImage(image);
}

TEST(Predicates, StringDirectionsMatchTheMacros) {
  // Each direction is set on both managers, compared with the macros and restored.
  for (XmDirection d : {XmLEFT_TO_RIGHT, XmRIGHT_TO_LEFT, XmTOP_TO_BOTTOM_LEFT_TO_RIGHT}) {
    for (Widget w : {widgets().bulletin_board, widgets().selection_box}) {
      auto m = reinterpret_cast<XmManagerWidget>(w);
      XmDirection saved = m->manager.string_direction;
      m->manager.string_direction = d;
      EXPECT_EQ((BB_StringDirection)(w), BB_StringDirection(w));
      EXPECT_EQ((SB_StringDirection)(w), SB_StringDirection(w));
      m->manager.string_direction = saved;
    }
  }
  EXPECT_TRUE(raises_nil([] { (void)(BB_StringDirection)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(SB_StringDirection)(nullptr); }));
}

// All four flag combinations are tried; only both set counts as sensitive. The core part is
// restored afterwards.
TEST(Predicates, SensitiveNeedsBothFlags) {
  Widget w = widgets().label;
  CorePart saved = w->core;
  for (int own = 0; own <= 1; own++) {
    for (int ancestors = 0; ancestors <= 1; ancestors++) {
      w->core.sensitive = own;
      w->core.ancestor_sensitive = ancestors;
      EXPECT_EQ((XtSensitive)(w), XtIsSensitive(w) ? 1 : 0);
      EXPECT_EQ((XtSensitive)(w), own && ancestors ? 1 : 0);
    }
  }
  w->core = saved;
  EXPECT_TRUE(raises_nil([] { (void)(XtSensitive)(nullptr); }));
}

TEST(Predicates, LabelTypesAndBaselinesMatchTheMacros) {
  Widget label = widgets().label, gadget = widgets().label_gadget;
  auto l = reinterpret_cast<XmLabelWidget>(label);
  auto g = reinterpret_cast<XmLabelGadget>(gadget);
  unsigned char saved_l = l->label.label_type, saved_g = g->label.cache->label_type;
  // Types 0 and 3 are neither pixmap nor string, so the two forms must also agree outside the
  // named values.
  for (int type : {0, int(XmPIXMAP), int(XmSTRING), 3}) {
    l->label.label_type = type;
    g->label.cache->label_type = type;
    EXPECT_EQ((Lab_IsPixmap)(label), Lab_IsPixmap(label) ? 1 : 0);
    EXPECT_EQ((Lab_IsText)(label), Lab_IsText(label) ? 1 : 0);
    EXPECT_EQ((LabG_IsPixmap)(gadget), LabG_IsPixmap(gadget) ? 1 : 0);
    EXPECT_EQ((LabG_IsText)(gadget), LabG_IsText(gadget) ? 1 : 0);
  }
  l->label.label_type = saved_l;
  g->label.cache->label_type = saved_g;
  EXPECT_EQ((Lab_Baseline)(label), Lab_Baseline(label));
  EXPECT_GT((Lab_Baseline)(label), 0);
  // 2.3.8's LabG_Baseline names LabG__Label, which no header defines.
  EXPECT_EQ((LabG_Baseline)(gadget), _XmStringBaseline(LabG_Font(gadget), LabG__label(gadget)));
  EXPECT_GT((LabG_Baseline)(gadget), 0);
  EXPECT_TRUE(raises_nil([] { (void)(Lab_IsPixmap)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(Lab_IsText)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(LabG_IsPixmap)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(LabG_IsText)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(Lab_Baseline)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(LabG_Baseline)(nullptr); }));
}

TEST(Predicates, HasCascadeMatchesTheMacros) {
  Widget cb = widgets().cascade_button, cbg = widgets().cascade_button_gadget;
  auto b = reinterpret_cast<XmCascadeButtonWidget>(cb);
  auto g = reinterpret_cast<XmCascadeButtonGadget>(cbg);
  unsigned char saved_b = b->label.menu_type, saved_g = g->label.cache->menu_type;
  Widget sub_b = b->cascade_button.submenu, sub_g = g->cascade_button.submenu;
  ASSERT_NE(sub_b, nullptr);
  // Each menu type from 0 to 4 is tried with the submenu present and with no submenu, on both
  // button and gadget.
  for (Widget sub : {sub_b, static_cast<Widget>(nullptr)}) {
    b->cascade_button.submenu = sub;
    g->cascade_button.submenu = sub;
    for (unsigned char type = 0; type <= 4; type++) {
      b->label.menu_type = type;
      g->label.cache->menu_type = type;
      EXPECT_EQ((CB_HasCascade)(cb), CB_HasCascade(cb) ? 1 : 0) << int(type);
      EXPECT_EQ((CBG_HasCascade)(cbg), CBG_HasCascade(cbg) ? 1 : 0) << int(type);
    }
  }
  b->cascade_button.submenu = sub_b;
  g->cascade_button.submenu = sub_g;
  b->label.menu_type = XmMENU_OPTION;
  g->label.cache->menu_type = XmMENU_OPTION;
  // With a submenu and an option-menu type, the test expects false from the button and true from
  // the gadget.
  EXPECT_FALSE((CB_HasCascade)(cb));
  EXPECT_TRUE((CBG_HasCascade)(cbg));
  b->label.menu_type = saved_b;
  g->label.cache->menu_type = saved_g;
  EXPECT_TRUE(raises_nil([] { (void)(CB_HasCascade)(nullptr); }));
  EXPECT_TRUE(raises_nil([] { (void)(CBG_HasCascade)(nullptr); }));
}

// Every importer enters the module's body; the module has no state a
// program sees, so entering it again registers, allocates and changes
// nothing, and the predicates answer as before.
TEST(Predicates, BeginRunsOnce) {
  Widget cb = widgets().cascade_button, cbg = widgets().cascade_button_gadget;
  const KRT_BOOLEAN cascade = (CB_HasCascade)(cb), cascade_gadget = (CBG_HasCascade)(cbg);
  // The first entry runs before the snapshot, so any effect of entering the module has already
  // happened when the counts are read.
  mac_XmAllP_BEGIN();
  const KRT_ModuleDesc *modules = KRT_MODULES;
  const uint32_t objects = KRT_objects, used = KRT_usedmem;
  mac_XmAllP_BEGIN();
  mac_XmAllP_BEGIN();
  // The module list, object count and used memory must stay unchanged after two more entries.
  EXPECT_EQ(KRT_MODULES, modules);
  EXPECT_EQ(KRT_objects, objects);
  EXPECT_EQ(KRT_usedmem, used);
  EXPECT_EQ((CB_HasCascade)(cb), cascade);
  EXPECT_EQ((CBG_HasCascade)(cbg), cascade_gadget);
}

// A Motif program linked with the library runs normally, and its own calls
// of XtClass and friends reach the library's definitions.
TEST(Linking, MotifProgramRunsWithTheLibrary) {
  // The child program must exit with status 0 and print exactly these lines, the last naming the
  // trap number that XtClass raises on a nil widget.
  ChildResult r = run_program("motif_app");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "class 1\n"
            "superclass 1\n"
            "parent rc\n"
            "realized 1 window 1\n"
            "display 1 screen 1\n"
            "XtClass(NIL) trap " +
                std::to_string(KRT_TRAP_invalidLocation) + "\n");
}

}  // namespace
