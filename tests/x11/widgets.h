// Real widgets and gadgets of every family the library reads, built once per
// test process on the test display, and which one a record type reads.
#pragma once

#include <vector>

#include "mac_XmAllP.h"

struct Widgets {
  Widget shell, bulletin_board, selection_box, file_selection_box, text_field, text, scrolled_text;
  Widget row_column, label, label_gadget, push_button, push_button_gadget, toggle_button_gadget;
  Widget separator_gadget, menu_bar, cascade_button, cascade_button_gadget, pulldown, menu_shell;
  Widget core, drawing_area, form, frame, scale, list, arrow, xm_display, xm_screen;
  std::vector<Widget> all;  // every widget above, for class tests
};

const Widgets &widgets();

// The widget an accessor of a record type is tried on.
template <typename Record>
Widget instance();
