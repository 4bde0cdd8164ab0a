/* Declarations of mac_XmAllP for C++ callers that include Motif's private
 * headers (the library itself and its tests). Every procedure carries the
 * name of a Motif macro; write the name in parentheses, (BB_MarginWidth)(w),
 * to call the procedure where the macro is defined. */
#ifndef MAC_XMALLP_H
#define MAC_XMALLP_H

#include "mac_XmAllP_table.h"
#include "krt_types.h"

/* The type of a field as the compiler lays it out from Motif's headers. */
#define KRT_XM_FIELD_TYPE(Record, field) decltype(((Record) nullptr)->field)

#define KRT_XM_DECLARE_FIELD(name, Record, field, bits) KRT_XM_FIELD_TYPE(Record, field)(name)(Widget w);
#define KRT_XM_DECLARE_CACHED(name, Record, cache, field, bits) \
  KRT_XM_FIELD_TYPE(Record, cache->field)(name)(Widget w);
#define KRT_XM_DECLARE_RECT(name, Record, field) XRectangle(name)(Widget w);
#define KRT_XM_DECLARE_FLAG(setter, test, Record, byte, bit) \
  void(setter)(Widget w, KRT_BOOLEAN value);                 \
  KRT_BOOLEAN(test)(Widget w);
#define KRT_XM_DECLARE_TEST(name, ...) KRT_BOOLEAN(name)(Widget w);
#define KRT_XM_DECLARE_CLASS_CACHE(name, Class, variable) XmCacheClassPartPtr(name)(void);
#define KRT_XM_DECLARE_DSM(name, slot, Result, params, args) Result(name) params;
#define KRT_XM_DECLARE_WM(name, function, params, args) void(name) params;

extern "C" {
KRT_XM_FIELDS(KRT_XM_DECLARE_FIELD)
KRT_XM_CACHED(KRT_XM_DECLARE_CACHED)
KRT_XM_PARENT(KRT_XM_DECLARE_FIELD)
KRT_XM_RECTS(KRT_XM_DECLARE_RECT)
KRT_XM_FLAGS(KRT_XM_DECLARE_FLAG)
KRT_XM_FAST_TESTS(KRT_XM_DECLARE_TEST)
KRT_XM_CLASS_TESTS(KRT_XM_DECLARE_TEST)
KRT_XM_CLASS_CACHES(KRT_XM_DECLARE_CLASS_CACHE)
KRT_XM_DSM_METHODS(KRT_XM_DECLARE_DSM)
KRT_XM_WM_PROTOCOLS(KRT_XM_DECLARE_WM)

/* The string direction of a bulletin board or selection box. */
XmStringDirection(BB_StringDirection)(Widget w);
XmStringDirection(SB_StringDirection)(Widget w);

XmCacheClassPartPtr(CBG_ClassCachePart)(WidgetClass cascade_button_gadget_class);

KRT_BOOLEAN(XtSensitive)(Widget w);
KRT_BOOLEAN(Lab_IsPixmap)(Widget w);
KRT_BOOLEAN(Lab_IsText)(Widget w);
KRT_BOOLEAN(LabG_IsPixmap)(Widget w);
KRT_BOOLEAN(LabG_IsText)(Widget w);
Dimension(Lab_Baseline)(Widget w);
Dimension(LabG_Baseline)(Widget w);
KRT_BOOLEAN(CB_HasCascade)(Widget w);
KRT_BOOLEAN(CBG_HasCascade)(Widget w);

void(CB_SetBit)(unsigned char *byte, unsigned char mask, KRT_BOOLEAN value);
void(CBG_SetBit)(unsigned char *byte, unsigned char mask, KRT_BOOLEAN value);
void(RC_SetBit)(unsigned char *byte, unsigned char mask, KRT_BOOLEAN value);

KRT_BOOLEAN(XmIsTorn)(unsigned char mask);
KRT_BOOLEAN(XmIsTearOffShellDescendant)(unsigned char mask);
KRT_BOOLEAN(XmPopupPosted)(unsigned char mask);

/* Fast-subclass flags: 256 bits in 32 bytes, bit n in byte n / 8. The
 * flags arrive as the address of the array, which is only read. */
unsigned char(_XmGetFlagsBit)(const unsigned char *flags, unsigned char bit);
void(_XmSetFlagsBit)(unsigned char *flags, unsigned char bit);
KRT_BOOLEAN(_XmIsFastSubclass)(WidgetClass wc, unsigned char bit);
void(_XmFastSubclassInit)(WidgetClass wc, unsigned char bit);

XmBaseClassExt(_XmBCE)(WidgetClass wc);
XmBaseClassExt *(_XmBCEPTR)(WidgetClass wc);
XmPrimitiveClassExt *(PCEPTR)(WidgetClass wc);
XmGadgetClassExt *(GCEPTR)(WidgetClass wc);
XmBaseClassExt *(_XmGetBaseClassExtPtr)(WidgetClass wc, XrmQuark owner);
XmPrimitiveClassExt *(_XmGetPrimitiveClassExtPtr)(WidgetClass wc, XrmQuark owner);
XmGadgetClassExt *(_XmGetGadgetClassExtPtr)(WidgetClass wc, XrmQuark owner);
XmGadgetCache(ClassCacheHead)(XmCacheClassPartPtr cp);
XmCacheCopyProc(ClassCacheCopy)(XmCacheClassPartPtr cp);
XmCacheCompareProc(ClassCacheCompare)(XmCacheClassPartPtr cp);
XtPointer(CacheDataPtr)(XmGadgetCacheRef *p);

void(DOExpose)(Widget w);
void(_XmDragStart)(XmDragContext dc, Widget src, XEvent *event);
void(_XmDragCancel)(XmDragContext dc);

Atom(XM_WM_PROTOCOL_ATOM)(Widget shell);
Widget(XmGetDisplay)(Widget w);
Widget(_XmDCtoDD)(XmDragContext dc);
KRT_BOOLEAN(ShouldWordWrap)(OutputData data, XmTextWidget w);
void(_XmCreateImage)(XImage **image, Display *display, char *data, unsigned int width, unsigned int height,
                     int byte_order);

void mac_XmAllP_BEGIN(void);
}

#endif
