/*
 * Builds one realized tree of Motif widgets and gadgets under a test shell on first use and keeps
 * it for the rest of the process. instance<Record>() then names, from that tree, the widget that
 * an accessor of each record type is tried on. The build creates every widget, manages children
 * before their parents, realizes the shell and runs pending toolkit work before the tree is handed
 * out.
 */
#include "widgets.h"

#include <Xm/ArrowB.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/DrawingA.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/Screen.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include "xvfb.h"

namespace {

Widgets build() {
  Widgets t{};
  t.shell = test_shell("widgets");
  t.form = XmCreateForm(t.shell, const_cast<char *>("form"), nullptr, 0);
  t.row_column = XmCreateRowColumn(t.form, const_cast<char *>("rc"), nullptr, 0);
  t.label = XmCreateLabel(t.row_column, const_cast<char *>("label"), nullptr, 0);
  t.label_gadget = XmCreateLabelGadget(t.row_column, const_cast<char *>("labelG"), nullptr, 0);
  t.push_button = XmCreatePushButton(t.row_column, const_cast<char *>("push"), nullptr, 0);
  t.push_button_gadget = XmCreatePushButtonGadget(t.row_column, const_cast<char *>("pushG"), nullptr, 0);
  t.toggle_button_gadget = XmCreateToggleButtonGadget(t.row_column, const_cast<char *>("toggleG"), nullptr, 0);
  t.separator_gadget = XmCreateSeparatorGadget(t.row_column, const_cast<char *>("sepG"), nullptr, 0);
  t.text_field = XmCreateTextField(t.row_column, const_cast<char *>("textF"), nullptr, 0);
  t.text = XmCreateText(t.row_column, const_cast<char *>("text"), nullptr, 0);
  // XmCreateScrolledText places the text inside a scrolled window that it creates. That parent has
  // no field of its own but is added to all below.
  t.scrolled_text = XmCreateScrolledText(t.row_column, const_cast<char *>("stext"), nullptr, 0);
  // The boxes are created but never managed. So are the core widget, drawing area, frame, scale,
  // list and arrow further down.
  t.bulletin_board = XmCreateBulletinBoard(t.form, const_cast<char *>("bb"), nullptr, 0);
  t.selection_box = XmCreateSelectionBox(t.form, const_cast<char *>("sb"), nullptr, 0);
  t.file_selection_box = XmCreateFileSelectionBox(t.form, const_cast<char *>("fsb"), nullptr, 0);
  t.menu_bar = XmCreateMenuBar(t.form, const_cast<char *>("bar"), nullptr, 0);
  // XmCreatePulldownMenu creates a menu shell around the pulldown, which is why menu_shell is read
  // as the pulldown's parent.
  t.pulldown = XmCreatePulldownMenu(t.menu_bar, const_cast<char *>("pulldown"), nullptr, 0);
  t.menu_shell = XtParent(t.pulldown);
  Arg sub[1];
  // Both cascade buttons get this same pulldown as their submenu.
  XtSetArg(sub[0], XmNsubMenuId, t.pulldown);
  t.cascade_button = XmCreateCascadeButton(t.menu_bar, const_cast<char *>("cascade"), sub, 1);
  t.cascade_button_gadget = XmCreateCascadeButtonGadget(t.menu_bar, const_cast<char *>("cascadeG"), sub, 1);
  Arg size[2];
  XtSetArg(size[0], XmNwidth, 10);
  XtSetArg(size[1], XmNheight, 10);
  // A bare Core widget, sized explicitly at 10 by 10, placed under the bulletin board; it serves
  // as the instance for plain Widget records.
  t.core = XtCreateWidget("core", widgetClass, t.bulletin_board, size, 2);
  t.drawing_area = XmCreateDrawingArea(t.form, const_cast<char *>("da"), nullptr, 0);
  t.frame = XmCreateFrame(t.form, const_cast<char *>("frame"), nullptr, 0);
  t.scale = XmCreateScale(t.form, const_cast<char *>("scale"), nullptr, 0);
  t.list = XmCreateList(t.form, const_cast<char *>("list"), nullptr, 0);
  t.arrow = XmCreateArrowButton(t.form, const_cast<char *>("arrow"), nullptr, 0);
  // XtManageChildren takes children of a single parent, so only the row column's direct children
  // are listed here.
  Widget kids[] = {t.label, t.label_gadget, t.push_button, t.push_button_gadget, t.toggle_button_gadget,
                   t.separator_gadget, t.text_field, t.text};
  XtManageChildren(kids, XtNumber(kids));
  // Managed separately because its parent is the scrolled window, not the row column.
  XtManageChild(t.scrolled_text);
  // Parents are managed after their children, and the shell is realized only once the managed tree
  // is complete.
  XtManageChild(t.row_column);
  XtManageChild(t.cascade_button);
  XtManageChild(t.cascade_button_gadget);
  XtManageChild(t.menu_bar);
  XtManageChild(t.form);
  XtRealizeWidget(t.shell);
  // The XmDisplay and XmScreen objects for the shell's display and screen, so class tests cover
  // them as well.
  t.xm_display = XmGetXmDisplay(XtDisplay(t.shell));
  t.xm_screen = XmGetXmScreen(XtScreen(t.shell));
  // Handles the events that realizing produced before any test reads the widgets.
  test_flush();
  // Besides every named field, this list includes the scrolled window that has no field of its
  // own.
  t.all = {t.shell, t.bulletin_board, t.selection_box, t.file_selection_box, t.text_field, t.text,
           t.scrolled_text, t.row_column, t.label, t.label_gadget, t.push_button, t.push_button_gadget,
           t.toggle_button_gadget, t.separator_gadget, t.menu_bar, t.cascade_button, t.cascade_button_gadget,
           t.pulldown, t.menu_shell, t.core, t.drawing_area, t.form, t.frame, t.scale, t.list, t.arrow,
           t.xm_display, t.xm_screen, XtParent(t.scrolled_text)};
  return t;
}

}  // namespace

// A function-local static is built on the first call, after the test server is up, and then shared
// by every later call. A build at program load would run before any display exists.
const Widgets &widgets() {
  static const Widgets tree = build();
  return tree;
}

// Each specialization returns a real widget of the matching record type from the shared tree.
template <> Widget instance<XmBulletinBoardWidget>() { return widgets().bulletin_board; }
template <> Widget instance<XmSelectionBoxWidget>() { return widgets().selection_box; }
template <> Widget instance<XmFileSelectionBoxWidget>() { return widgets().file_selection_box; }
template <> Widget instance<XmTextFieldWidget>() { return widgets().text_field; }
template <> Widget instance<XmTextWidget>() { return widgets().text; }
template <> Widget instance<XmLabelWidget>() { return widgets().label; }
template <> Widget instance<XmLabelGadget>() { return widgets().label_gadget; }
template <> Widget instance<XmCascadeButtonWidget>() { return widgets().cascade_button; }
template <> Widget instance<XmCascadeButtonGadget>() { return widgets().cascade_button_gadget; }
template <> Widget instance<XmPushButtonGadget>() { return widgets().push_button_gadget; }
template <> Widget instance<XmToggleButtonGadget>() { return widgets().toggle_button_gadget; }
template <> Widget instance<XmSeparatorGadget>() { return widgets().separator_gadget; }
template <> Widget instance<XmRowColumnWidget>() { return widgets().row_column; }
// Records of the abstract classes XmManager, XmPrimitive and XmGadget are read through a form, a
// push button and a label gadget.
template <> Widget instance<XmManagerWidget>() { return widgets().form; }
template <> Widget instance<XmPrimitiveWidget>() { return widgets().push_button; }
template <> Widget instance<XmGadget>() { return widgets().label_gadget; }
template <> Widget instance<XmMenuShellWidget>() { return widgets().menu_shell; }
// Plain Widget records read the Core fields of the bare Core widget.
template <> Widget instance<Widget>() { return widgets().core; }
