/* Declarations of mac_IntrinsicP for C++ callers that include the toolkit's
 * private headers. Seven of the procedures have the names (and types) of
 * toolkit functions that Intrinsic.h already declares; the others follow.
 * Write a name in parentheses, (XtClass)(w), where the macro is defined. */
#ifndef MAC_INTRINSICP_H
#define MAC_INTRINSICP_H

#include <X11/IntrinsicP.h>

#include "krt_types.h"

extern "C" {
/* Bits 0 to 3 of a shell's flag byte; 0 until mac_IntrinsicP_BEGIN runs. */
extern uint8_t mac_IntrinsicP__XtShellPositionValid;
extern uint8_t mac_IntrinsicP__XtShellNotReparented;
extern uint8_t mac_IntrinsicP__XtShellPPositionOK;
extern uint8_t mac_IntrinsicP__XtShellGeometryParsed;

void(XtCheckSubclass)(Widget w, WidgetClass wc, String message);
void mac_IntrinsicP_BEGIN(void);
}

/* The copy of the core class record. The toolkit's CoreP.h makes the name
 * coreClassRec stand for widgetClassRec; this variable is a record of its
 * own, reached under the plain name. */
extern "C" WidgetClassRec mac_IntrinsicP_coreClassRec __asm__("coreClassRec");

#endif
