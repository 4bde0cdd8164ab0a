// mac_XmAllP: Motif's private accessor, test and helper macros as procedures
// under the macros' own names. Each reads the field the macro of the same
// name reads, in the layout the compiler takes from Motif's headers, and
// tests every pointer it dereferences: NIL ends in the nil trap.
//
// The accessors follow a handful of shapes, each written once below; the
// lists of mac_XmAllP_table.h say which procedure has which shape.
#include "mac_XmAllP.h"

#include <climits>

#include "X11/mac_IntrinsicP.h"
#include "krt_services.h"

// Not declared by Motif's installed headers.
extern "C" Dimension _XmStringBaseline(XmFontList fontlist, _XmString string);

namespace {

// Set by mac_XmAllP_BEGIN so that later calls return at once; nothing else reads it.
bool initialised = false;

// Returns its argument unchanged, so a test can wrap a dereference inline; a null pointer ends in
// KRT_TRAP_NIL instead.
template <typename T>
T *nil_checked(T *p) {
  if (p == nullptr) KRT_TRAP_NIL();
  return p;
}

// The argument seen as the record the macro casts it to, tested for NIL.
template <typename Record>
Record as(Widget w) {
  // Only the pointer is tested, not the class: a widget of another class is read in the layout of
  // Record.
  return reinterpret_cast<Record>(nil_checked(w));
}

// The class of a widget or gadget (the object part, which both have).
WidgetClass class_of(Widget w) { return as<Object>(w)->object.widget_class; }

// A nonzero value sets the mask bits and zero clears them, keeping the rest; byte 0x05, mask 0x04,
// value 0 gives 0x01.
void set_bit(unsigned char *byte, unsigned char mask, KRT_BOOLEAN value) {
  *byte = value ? (*byte | mask) : (*byte & ~mask);
}

// The address of the link field that leads to the owner's extension record,
// starting at a chain head inside the class record.
template <typename Ext>
Ext *find_extension(XtPointer *head, XrmQuark owner) {
  // The first record on the chain is checked in place, and if it belongs to owner the address of
  // the head itself is answered without Motif's search.
  auto first = static_cast<XmGenericClassExt>(*head);
  if (first != nullptr && first->record_type == owner) return reinterpret_cast<Ext *>(head);
  // Otherwise Motif's _XmGetClassExtensionPtr searches the chain starting at the same head.
  return reinterpret_cast<Ext *>(_XmGetClassExtensionPtr(reinterpret_cast<XmGenericClassExt *>(head), owner));
}

// Both the shell and its screen are tested before the display is taken from the screen.
Atom wm_protocols(Widget shell) {
  Screen *screen = nil_checked(nil_checked(shell)->core.screen);
  return XmInternAtom(DisplayOfScreen(screen), const_cast<char *>("WM_PROTOCOLS"), False);
}

XmDropSiteManagerClassPart &dsm_class(XmDropSiteManagerObject dsm) {
  // (XtClass) already traps on a null object; the class it returns is tested again before its part
  // is read.
  auto wc = reinterpret_cast<XmDropSiteManagerObjectClass>(nil_checked((XtClass)(reinterpret_cast<Widget>(dsm))));
  return wc->dropManager_class;
}

XmDragContextClassPart &drag_class(XmDragContext dc) {
  // The context and its class are each tested before the class part is reached.
  auto wc = reinterpret_cast<XmDragContextClass>(nil_checked(nil_checked(dc)->core.widget_class));
  return wc->drag_class;
}

}  // namespace

// Strips the parentheses of an argument list, so that the WM shape can append it after the two
// arguments it supplies.
#define KRT_XM_UNPAREN(...) __VA_ARGS__

// Shapes. The width of every reader is checked against the field's type.
#define KRT_XM_DEFINE_FIELD(name, Record, field, bits)                                     \
  static_assert(sizeof(KRT_XM_FIELD_TYPE(Record, field)) * 8 == bits, #name ": width"); \
  KRT_XM_FIELD_TYPE(Record, field)(name)(Widget w) { return as<Record>(w)->field; }

// The field lies in a cache record the widget points to; the widget and the cache pointer are both
// tested.
#define KRT_XM_DEFINE_CACHED(name, Record, cache, field, bits)                                    \
  static_assert(sizeof(KRT_XM_FIELD_TYPE(Record, cache->field)) * 8 == bits, #name ": width"); \
  KRT_XM_FIELD_TYPE(Record, cache->field)(name)(Widget w) { return nil_checked(as<Record>(w)->cache)->field; }

// Reads the field of the widget's parent, seen as Record; the widget and the parent are both
// tested.
#define KRT_XM_DEFINE_PARENT(name, Record, field, bits)                                    \
  static_assert(sizeof(KRT_XM_FIELD_TYPE(Record, field)) * 8 == bits, #name ": width"); \
  KRT_XM_FIELD_TYPE(Record, field)(name)(Widget w) { return as<Record>(as<Object>(w)->object.parent)->field; }

// Returns the whole rectangle by value; unlike the other readers it has no width check.
#define KRT_XM_DEFINE_RECT(name, Record, field) \
  XRectangle(name)(Widget w) { return as<Record>(w)->field; }

// One entry makes a setter and a test for a single mask in a one-byte field; the byte size is
// asserted because the setter writes it as unsigned char.
#define KRT_XM_DEFINE_FLAG(setter, test, Record, byte, bit)                                          \
  static_assert(sizeof(as<Record>(nullptr)->byte) == 1, #setter ": flag byte");                     \
  void(setter)(Widget w, KRT_BOOLEAN value) {                                                        \
    set_bit(reinterpret_cast<unsigned char *>(&as<Record>(w)->byte), bit, value);                    \
  }                                                                                                  \
  KRT_BOOLEAN(test)(Widget w) { return (as<Record>(w)->byte & bit) != 0; }

// The table's bit number must equal Motif's constant, or the build fails; the test then reads the
// class's fast-subclass flags.
#define KRT_XM_DEFINE_FAST_TEST(name, bit, MOTIF_BIT)              \
  static_assert(bit == MOTIF_BIT, #name ": Motif's bit number");   \
  KRT_BOOLEAN(name)(Widget w) { return (_XmIsFastSubclass)(class_of(w), bit); }

// Walks the class chain through XtIsSubclass against a class variable, for classes without a
// fast-subclass bit.
#define KRT_XM_DEFINE_CLASS_TEST(name, variable) \
  KRT_BOOLEAN(name)(Widget w) { return XtIsSubclass(nil_checked(w), variable); }

// Takes no widget: reads the cache part of a gadget class variable.
#define KRT_XM_DEFINE_CLASS_CACHE(name, Class, variable) \
  XmCacheClassPartPtr(name)(void) { return nil_checked(reinterpret_cast<Class>(variable))->gadget_class.cache_part; }

// The parameter list must name the manager m; the method slot is tested before the call.
#define KRT_XM_DEFINE_DSM(name, slot, Result, params, args) \
  Result(name) params { return nil_checked(dsm_class(m).slot) args; }

// The parameter list must name the shell s, which is passed first, followed by the WM_PROTOCOLS
// atom and the remaining arguments.
#define KRT_XM_DEFINE_WM(name, function, params, args) \
  void(name) params { function(s, wm_protocols(s), KRT_XM_UNPAREN args); }

extern "C" {

// Each list expands its shape once per entry, with C linkage so the symbols carry the macros'
// plain names.
KRT_XM_FIELDS(KRT_XM_DEFINE_FIELD)
KRT_XM_CACHED(KRT_XM_DEFINE_CACHED)
KRT_XM_PARENT(KRT_XM_DEFINE_PARENT)
KRT_XM_RECTS(KRT_XM_DEFINE_RECT)
KRT_XM_FLAGS(KRT_XM_DEFINE_FLAG)
KRT_XM_FAST_TESTS(KRT_XM_DEFINE_FAST_TEST)
KRT_XM_CLASS_TESTS(KRT_XM_DEFINE_CLASS_TEST)
KRT_XM_CLASS_CACHES(KRT_XM_DEFINE_CLASS_CACHE)
KRT_XM_DSM_METHODS(KRT_XM_DEFINE_DSM)
KRT_XM_WM_PROTOCOLS(KRT_XM_DEFINE_WM)

// Motif keeps the direction in the manager part and converts it for the
// string-direction readers.
XmStringDirection(BB_StringDirection)(Widget w) {
  return XmDirectionToStringDirection(as<XmBulletinBoardWidget>(w)->manager.string_direction);
}
XmStringDirection(SB_StringDirection)(Widget w) {
  return XmDirectionToStringDirection(as<XmSelectionBoxWidget>(w)->manager.string_direction);
}

XmCacheClassPartPtr(CBG_ClassCachePart)(WidgetClass wc) {
  return nil_checked(reinterpret_cast<XmCascadeButtonGadgetClass>(wc))->gadget_class.cache_part;
}

// True only when both the widget's own flag and its ancestor flag are set; the widget is tested
// once, before the first read.
KRT_BOOLEAN(XtSensitive)(Widget w) { return as<Widget>(w)->core.sensitive && w->core.ancestor_sensitive; }

// A label of any other type answers false to both tests.
KRT_BOOLEAN(Lab_IsPixmap)(Widget w) { return as<XmLabelWidget>(w)->label.label_type == XmPIXMAP; }
KRT_BOOLEAN(Lab_IsText)(Widget w) { return as<XmLabelWidget>(w)->label.label_type == XmSTRING; }
// The gadget versions go through the LabG_LabelType reader, which does the NIL test.
KRT_BOOLEAN(LabG_IsPixmap)(Widget w) { return (LabG_LabelType)(w) == XmPIXMAP; }
KRT_BOOLEAN(LabG_IsText)(Widget w) { return (LabG_LabelType)(w) == XmSTRING; }

Dimension(Lab_Baseline)(Widget w) {
  auto label = as<XmLabelWidget>(w);
  return _XmStringBaseline(label->label.font, label->label._label);
}
Dimension(LabG_Baseline)(Widget w) {
  auto label = as<XmLabelGadget>(w);
  return _XmStringBaseline(label->label.font, label->label._label);
}

// The menu type is read afresh for each comparison, the submenu only when
// one of them holds.
KRT_BOOLEAN(CB_HasCascade)(Widget w) {
  // A pulldown with no submenu gives false, and so does an option menu here; the gadget version
  // below also accepts XmMENU_OPTION.
  return ((Lab_MenuType)(w) == XmMENU_PULLDOWN || (Lab_MenuType)(w) == XmMENU_POPUP) && (CB_Submenu)(w) != nullptr;
}
KRT_BOOLEAN(CBG_HasCascade)(Widget w) {
  return ((LabG_MenuType)(w) == XmMENU_PULLDOWN || (LabG_MenuType)(w) == XmMENU_POPUP ||
          (LabG_MenuType)(w) == XmMENU_OPTION) &&
         (CBG_Submenu)(w) != nullptr;
}

// The caller passes the byte's address, not a widget, and that address is not tested.
void(CB_SetBit)(unsigned char *byte, unsigned char mask, KRT_BOOLEAN value) { set_bit(byte, mask, value); }
void(CBG_SetBit)(unsigned char *byte, unsigned char mask, KRT_BOOLEAN value) { set_bit(byte, mask, value); }
void(RC_SetBit)(unsigned char *byte, unsigned char mask, KRT_BOOLEAN value) { set_bit(byte, mask, value); }

KRT_BOOLEAN(XmIsTorn)(unsigned char mask) { return (mask & XmMENU_TORN_BIT) != 0; }
KRT_BOOLEAN(XmIsTearOffShellDescendant)(unsigned char mask) {
  return (mask & XmMENU_TEAR_OFF_SHELL_DESCENDANT_BIT) != 0;
}
KRT_BOOLEAN(XmPopupPosted)(unsigned char mask) { return (mask & XmMENU_POPUP_POSTED_BIT) != 0; }

// The bit numbers run across the array: bit 11 reads flags[1] with mask 0x08. The answer is the
// masked byte, 0x08 here, not 1.
unsigned char(_XmGetFlagsBit)(const unsigned char *flags, unsigned char bit) {
  return flags[bit >> 3] & (1 << (bit & 7));
}
// Only sets; no procedure here clears a bit of this array.
void(_XmSetFlagsBit)(unsigned char *flags, unsigned char bit) { flags[bit >> 3] |= 1 << (bit & 7); }

// The chain head is returned as a base extension without checking its record type.
XmBaseClassExt(_XmBCE)(WidgetClass wc) { return static_cast<XmBaseClassExt>(nil_checked(wc)->core_class.extension); }
XmBaseClassExt *(_XmBCEPTR)(WidgetClass wc) {
  return reinterpret_cast<XmBaseClassExt *>(&nil_checked(wc)->core_class.extension);
}
XmPrimitiveClassExt *(PCEPTR)(WidgetClass wc) {
  return reinterpret_cast<XmPrimitiveClassExt *>(
      &nil_checked(reinterpret_cast<XmPrimitiveWidgetClass>(wc))->primitive_class.extension);
}
XmGadgetClassExt *(GCEPTR)(WidgetClass wc) {
  return reinterpret_cast<XmGadgetClassExt *>(&nil_checked(reinterpret_cast<XmGadgetClass>(wc))->gadget_class.extension);
}

// The three lookups share find_extension and differ only in which chain head of the class record
// they start from.
XmBaseClassExt *(_XmGetBaseClassExtPtr)(WidgetClass wc, XrmQuark owner) {
  return find_extension<XmBaseClassExt>(&nil_checked(wc)->core_class.extension, owner);
}
XmPrimitiveClassExt *(_XmGetPrimitiveClassExtPtr)(WidgetClass wc, XrmQuark owner) {
  auto pc = nil_checked(reinterpret_cast<XmPrimitiveWidgetClass>(wc));
  return find_extension<XmPrimitiveClassExt>(&pc->primitive_class.extension, owner);
}
XmGadgetClassExt *(_XmGetGadgetClassExtPtr)(WidgetClass wc, XrmQuark owner) {
  auto gc = nil_checked(reinterpret_cast<XmGadgetClass>(wc));
  return find_extension<XmGadgetClassExt>(&gc->gadget_class.extension, owner);
}

// Both record the looked-up link field in Motif's _Xm_fastPtr, as the
// macros do.
KRT_BOOLEAN(_XmIsFastSubclass)(WidgetClass wc, unsigned char bit) {
  // _Xm_fastPtr stays set after the return; no link field, or an empty one, answers false.
  _Xm_fastPtr = (_XmGetBaseClassExtPtr)(wc, XmQmotif);
  if (_Xm_fastPtr == nullptr || *_Xm_fastPtr == nullptr) return false;
  return (_XmGetFlagsBit)((*_Xm_fastPtr)->flags, bit) != 0;
}
void(_XmFastSubclassInit)(WidgetClass wc, unsigned char bit) {
  // With no Motif extension on the class nothing is set.
  _Xm_fastPtr = (_XmGetBaseClassExtPtr)(wc, XmQmotif);
  if (_Xm_fastPtr != nullptr && *_Xm_fastPtr != nullptr)
    (_XmSetFlagsBit)((*_Xm_fastPtr)->flags, bit);
}

XmGadgetCache(ClassCacheHead)(XmCacheClassPartPtr cp) { return nil_checked(cp)->cache_head; }
XmCacheCopyProc(ClassCacheCopy)(XmCacheClassPartPtr cp) { return nil_checked(cp)->cache_copy; }
XmCacheCompareProc(ClassCacheCompare)(XmCacheClassPartPtr cp) { return nil_checked(cp)->cache_compare; }
// Answers the address of the data field inside the reference, not the data's value.
XtPointer(CacheDataPtr)(XmGadgetCacheRef *p) { return &nil_checked(p)->data; }

void(DOExpose)(Widget w) {
  // The expose method is called with no event and no region; the class and the method are both
  // tested first.
  WidgetClass wc = nil_checked(as<Widget>(w)->core.widget_class);
  nil_checked(wc->core_class.expose)(w, nullptr, nullptr);
}
// Start and cancel are taken from the slots of the context's class part.
void(_XmDragStart)(XmDragContext dc, Widget src, XEvent *event) { nil_checked(drag_class(dc).start)(dc, src, event); }
void(_XmDragCancel)(XmDragContext dc) { nil_checked(drag_class(dc).cancel)(dc); }

Atom(XM_WM_PROTOCOL_ATOM)(Widget shell) { return wm_protocols(shell); }

Widget(XmGetDisplay)(Widget w) { return XmGetXmDisplay(DisplayOfScreen(nil_checked(as<Widget>(w)->core.screen))); }

Widget(_XmDCtoDD)(XmDragContext dc) { return nil_checked(dc)->core.parent; }

// Word wrap is off without the wordwrap flag, and off when scrolling horizontally inside a
// scrolled window.
KRT_BOOLEAN(ShouldWordWrap)(OutputData data, XmTextWidget w) {
  if (!nil_checked(data)->wordwrap) return false;
  if (data->scrollhorizontal &&
      (XtClass)((XtParent)(reinterpret_cast<Widget>(w))) == xmScrolledWindowWidgetClass)
    return false;
  // Otherwise it holds for multi-line edit when the width is not resized: wordwrap, multi-line,
  // resizewidth clear gives true.
  return nil_checked(w)->text.edit_mode != XmSINGLE_LINE_EDIT && !data->resizewidth;
}

void(_XmCreateImage)(XImage **image, Display *display, char *data, unsigned int width, unsigned int height,
                     int byte_order) {
  // Keeps width + 7 from wrapping: UINT_MAX - 6 plus 7 would give 0.
  if (width > UINT_MAX - 7) KRT_TRAP_OVERFL();
  // Rows padded to whole bytes: width 10 gives (10 + 7) / 8 = 2 bytes per line.
  unsigned int bytes_per_line = (width + 7) / 8;
  auto priv = reinterpret_cast<_XPrivDisplay>(nil_checked(display));
  // The default screen is read from the display record directly; the screens array is tested
  // first.
  Screen *screen = &nil_checked(priv->screens)[priv->default_screen];
  *image = XCreateImage(display, screen->root_visual, 1, XYBitmap, 0, data, width, height, 8,
                        static_cast<int>(bytes_per_line));
  // A null image traps; otherwise byte order, unit and bit order are overwritten after creation,
  // the bit order always least significant first.
  XImage *made = nil_checked(*image);
  made->byte_order = byte_order;
  made->bitmap_unit = 8;
  made->bitmap_bit_order = LSBFirst;
}

// Nothing is set up except the flag, so calling it more than once does no harm.
void mac_XmAllP_BEGIN(void) {
  if (initialised) return;
  initialised = true;
}

}  // extern "C"
