/* The accessors of mac_XmAllP, one line each: what the library offers.
 *
 * Every line names the Motif macro the procedure replaces (and whose name it
 * carries as its external symbol), the record it casts its argument to, the
 * field the macro reads and, for readers, the width of the result in bits.
 * The compiler lays the records out from Motif's and Xt's own private
 * headers; the library checks every width against the field's type.
 *
 * Include this header after the Motif headers below. A user defines the
 * shape macros it needs and expands the lists:
 *   KRT_XM_FIELDS(X)    X(name, Record, field, bits)           ((Record)w)->field
 *   KRT_XM_CACHED(X)    X(name, Record, cache, field, bits)    ((Record)w)->cache->field
 *   KRT_XM_PARENT(X)    X(name, Record, field, bits)           ((Record)XtParent(w))->field
 *   KRT_XM_RECTS(X)     X(name, Record, field)                 an XRectangle by value
 *   KRT_XM_FLAGS(X)     X(setter, test, Record, byte, bit)     flag setter and flag test
 *   KRT_XM_FAST_TESTS(X) X(name, bit, MOTIF_BIT)               _XmIsFastSubclass(XtClass(w), bit)
 *   KRT_XM_CLASS_TESTS(X) X(name, class variable)              XtIsSubclass(w, class)
 *   KRT_XM_CLASS_CACHES(X) X(name, Class, class variable)      cache part of a gadget class
 *   KRT_XM_DSM_METHODS(X) X(name, slot, Result, (params), (args)) drop-site-manager methods
 *   KRT_XM_WM_PROTOCOLS(X) X(name, function, (params), (args)) protocol procedures
 */
#ifndef MAC_XMALLP_TABLE_H
#define MAC_XMALLP_TABLE_H

#include <Xm/XmP.h>
#include <Xm/BaseClassP.h>
#include <Xm/BulletinBP.h>
#include <Xm/CacheP.h>
#include <Xm/CascadeBGP.h>
#include <Xm/CascadeBP.h>
#include <Xm/Command.h>
#include <Xm/DesktopP.h>
#include <Xm/DialogSEP.h>
#include <Xm/DragCP.h>
#include <Xm/DropSMgrP.h>
#include <Xm/FileSBP.h>
#include <Xm/GadgetP.h>
#include <Xm/LabelGP.h>
#include <Xm/LabelP.h>
#include <Xm/ManagerP.h>
#include <Xm/MenuShellP.h>
#include <Xm/PrimitiveP.h>
#include <Xm/Protocols.h>
#include <Xm/ProtocolsP.h>
#include <Xm/PushBGP.h>
#include <Xm/RowColumnP.h>
#include <Xm/ScrolledW.h>
#include <Xm/SelectioBP.h>
#include <Xm/SeparatoGP.h>
#include <Xm/ShellEP.h>
#include <Xm/TextFP.h>
#include <Xm/TextOutP.h>
#include <Xm/TextP.h>
#include <Xm/ToggleBGP.h>
#include <Xm/VendorSEP.h>

/* The world object's class: exported by libXm, declared by no installed
 * header. */
extern "C" WidgetClass xmWorldClass;

/* Fields read directly from the widget or gadget record. */
#define KRT_XM_FIELDS(X) \
  X(BB_ButtonFontList, XmBulletinBoardWidget, bulletin_board.button_font_list, 32) \
  X(BB_CancelButton, XmBulletinBoardWidget, bulletin_board.cancel_button, 32) \
  X(BB_DefaultButton, XmBulletinBoardWidget, bulletin_board.default_button, 32) \
  X(BB_DynamicCancelButton, XmBulletinBoardWidget, bulletin_board.dynamic_cancel_button, 32) \
  X(BB_DynamicDefaultButton, XmBulletinBoardWidget, bulletin_board.dynamic_default_button, 32) \
  X(BB_LabelFontList, XmBulletinBoardWidget, bulletin_board.label_font_list, 32) \
  X(BB_TextFontList, XmBulletinBoardWidget, bulletin_board.text_font_list, 32) \
  X(BB_MarginHeight, XmBulletinBoardWidget, bulletin_board.margin_height, 16) \
  X(BB_MarginWidth, XmBulletinBoardWidget, bulletin_board.margin_width, 16) \
  X(BB_InSetValues, XmBulletinBoardWidget, bulletin_board.in_set_values, 8) \
  X(BB_InitialFocus, XmBulletinBoardWidget, bulletin_board.initial_focus, 8) \
  X(BB_ResizePolicy, XmBulletinBoardWidget, bulletin_board.resize_policy, 8) \
  \
  X(SB_ApplyButton, XmSelectionBoxWidget, selection_box.apply_button, 32) \
  X(SB_ButtonFontList, XmSelectionBoxWidget, bulletin_board.button_font_list, 32) \
  X(SB_CancelButton, XmSelectionBoxWidget, bulletin_board.cancel_button, 32) \
  X(SB_DefaultButton, XmSelectionBoxWidget, bulletin_board.default_button, 32) \
  X(SB_HelpButton, XmSelectionBoxWidget, selection_box.help_button, 32) \
  X(SB_LabelFontList, XmSelectionBoxWidget, bulletin_board.label_font_list, 32) \
  X(SB_List, XmSelectionBoxWidget, selection_box.list, 32) \
  X(SB_ListItemCount, XmSelectionBoxWidget, selection_box.list_item_count, 32) \
  X(SB_ListLabel, XmSelectionBoxWidget, selection_box.list_label, 32) \
  X(SB_ListSelectedItemPosition, XmSelectionBoxWidget, selection_box.list_selected_item_position, 32) \
  X(SB_ListVisibleItemCount, XmSelectionBoxWidget, selection_box.list_visible_item_count, 32) \
  X(SB_OkButton, XmSelectionBoxWidget, selection_box.ok_button, 32) \
  X(SB_SelectionLabel, XmSelectionBoxWidget, selection_box.selection_label, 32) \
  X(SB_Separator, XmSelectionBoxWidget, selection_box.separator, 32) \
  X(SB_Text, XmSelectionBoxWidget, selection_box.text, 32) \
  X(SB_TextAccelerators, XmSelectionBoxWidget, selection_box.text_accelerators, 32) \
  X(SB_TextFontList, XmSelectionBoxWidget, bulletin_board.text_font_list, 32) \
  X(SB_WorkArea, XmSelectionBoxWidget, selection_box.work_area, 32) \
  X(SB_MarginHeight, XmSelectionBoxWidget, bulletin_board.margin_height, 16) \
  X(SB_MarginWidth, XmSelectionBoxWidget, bulletin_board.margin_width, 16) \
  X(SB_TextColumns, XmSelectionBoxWidget, selection_box.text_columns, 16) \
  X(SB_AddingSelWidgets, XmSelectionBoxWidget, selection_box.adding_sel_widgets, 8) \
  X(SB_MinimizeButtons, XmSelectionBoxWidget, selection_box.minimize_buttons, 8) \
  X(SB_MustMatch, XmSelectionBoxWidget, selection_box.must_match, 8) \
  \
  X(FS_DirList, XmFileSelectionBoxWidget, file_selection_box.dir_list, 32) \
  X(FS_DirListItemCount, XmFileSelectionBoxWidget, file_selection_box.dir_list_item_count, 32) \
  X(FS_DirListItems, XmFileSelectionBoxWidget, file_selection_box.dir_list_items, 32) \
  X(FS_DirListLabel, XmFileSelectionBoxWidget, file_selection_box.dir_list_label, 32) \
  X(FS_DirListLabelString, XmFileSelectionBoxWidget, file_selection_box.dir_list_label_string, 32) \
  X(FS_DirListSelectedItemPosition, XmFileSelectionBoxWidget, file_selection_box.dir_list_selected_item_position, 32) \
  X(FS_DirMask, XmFileSelectionBoxWidget, file_selection_box.dir_mask, 32) \
  X(FS_DirSearchProc, XmFileSelectionBoxWidget, file_selection_box.dir_search_proc, 32) \
  X(FS_Directory, XmFileSelectionBoxWidget, file_selection_box.directory, 32) \
  X(FS_FileSearchProc, XmFileSelectionBoxWidget, file_selection_box.file_search_proc, 32) \
  X(FS_FilterLabel, XmFileSelectionBoxWidget, file_selection_box.filter_label, 32) \
  X(FS_FilterLabelString, XmFileSelectionBoxWidget, file_selection_box.filter_label_string, 32) \
  X(FS_FilterText, XmFileSelectionBoxWidget, file_selection_box.filter_text, 32) \
  X(FS_NoMatchString, XmFileSelectionBoxWidget, file_selection_box.no_match_string, 32) \
  X(FS_Pattern, XmFileSelectionBoxWidget, file_selection_box.pattern, 32) \
  X(FS_QualifySearchDataProc, XmFileSelectionBoxWidget, file_selection_box.qualify_search_data_proc, 32) \
  X(FS_DirectoryValid, XmFileSelectionBoxWidget, file_selection_box.directory_valid, 8) \
  X(FS_FileTypeMask, XmFileSelectionBoxWidget, file_selection_box.file_type_mask, 8) \
  X(FS_ListUpdated, XmFileSelectionBoxWidget, file_selection_box.list_updated, 8) \
  X(FS_StateFlags, XmFileSelectionBoxWidget, file_selection_box.state_flags, 8) \
  \
  X(TextF_ActivateCallback, XmTextFieldWidget, text.activate_callback, 32) \
  X(TextF_BlinkRate, XmTextFieldWidget, text.blink_rate, 32) \
  X(TextF_CursorPosition, XmTextFieldWidget, text.cursor_position, 32) \
  X(TextF_FocusCallback, XmTextFieldWidget, text.focus_callback, 32) \
  X(TextF_Font, XmTextFieldWidget, text.font, 32) \
  X(TextF_FontList, XmTextFieldWidget, text.font_list, 32) \
  X(TextF_LosingFocusCallback, XmTextFieldWidget, text.losing_focus_callback, 32) \
  X(TextF_MaxLength, XmTextFieldWidget, text.max_length, 32) \
  X(TextF_ModifyVerifyCallback, XmTextFieldWidget, text.modify_verify_callback, 32) \
  X(TextF_ModifyVerifyCallbackWcs, XmTextFieldWidget, text.wcs_modify_verify_callback, 32) \
  X(TextF_MotionVerifyCallback, XmTextFieldWidget, text.motion_verify_callback, 32) \
  X(TextF_SelectionArray, XmTextFieldWidget, text.selection_array, 32) \
  X(TextF_SelectionArrayCount, XmTextFieldWidget, text.selection_array_count, 32) \
  X(TextF_Threshold, XmTextFieldWidget, text.threshold, 32) \
  X(TextF_Value, XmTextFieldWidget, text.value, 32) \
  X(TextF_ValueChangedCallback, XmTextFieldWidget, text.value_changed_callback, 32) \
  X(TextF_WcValue, XmTextFieldWidget, text.wc_value, 32) \
  X(TextF_Columns, XmTextFieldWidget, text.columns, 16) \
  X(TextF_FontAscent, XmTextFieldWidget, text.font_ascent, 16) \
  X(TextF_FontDescent, XmTextFieldWidget, text.font_descent, 16) \
  X(TextF_MarginHeight, XmTextFieldWidget, text.margin_height, 16) \
  X(TextF_MarginWidth, XmTextFieldWidget, text.margin_width, 16) \
  X(TextF_CursorPositionVisible, XmTextFieldWidget, text.cursor_position_visible, 8) \
  X(TextF_Editable, XmTextFieldWidget, text.editable, 8) \
  X(TextF_PendingDelete, XmTextFieldWidget, text.pending_delete, 8) \
  X(TextF_ResizeWidth, XmTextFieldWidget, text.resize_width, 8) \
  X(TextF_UseFontSet, XmTextFieldWidget, text.have_fontset, 8) \
  \
  X(Lab_Accelerator, XmLabelWidget, label.accelerator, 32) \
  X(Lab_Font, XmLabelWidget, label.font, 32) \
  X(Lab_Mnemonic, XmLabelWidget, label.mnemonic, 32) \
  X(Lab_Highlight, XmLabelWidget, primitive.highlight_thickness, 16) \
  X(Lab_MarginBottom, XmLabelWidget, label.margin_bottom, 16) \
  X(Lab_MarginHeight, XmLabelWidget, label.margin_height, 16) \
  X(Lab_MarginLeft, XmLabelWidget, label.margin_left, 16) \
  X(Lab_MarginRight, XmLabelWidget, label.margin_right, 16) \
  X(Lab_MarginTop, XmLabelWidget, label.margin_top, 16) \
  X(Lab_MarginWidth, XmLabelWidget, label.margin_width, 16) \
  X(Lab_Shadow, XmLabelWidget, primitive.shadow_thickness, 16) \
  X(Lab_TextRect_height, XmLabelWidget, label.TextRect.height, 16) \
  X(Lab_TextRect_width, XmLabelWidget, label.TextRect.width, 16) \
  X(Lab_TextRect_x, XmLabelWidget, label.TextRect.x, 16) \
  X(Lab_TextRect_y, XmLabelWidget, label.TextRect.y, 16) \
  X(Lab_MenuType, XmLabelWidget, label.menu_type, 8) \
  \
  X(LabG_Accelerator, XmLabelGadget, label.accelerator, 32) \
  X(LabG_Cache, XmLabelGadget, label.cache, 32) \
  X(LabG_Font, XmLabelGadget, label.font, 32) \
  X(LabG_InsensitiveGC, XmLabelGadget, label.insensitive_GC, 32) \
  X(LabG_Mnemonic, XmLabelGadget, label.mnemonic, 32) \
  X(LabG_MnemonicCharset, XmLabelGadget, label.mnemonicCharset, 32) \
  X(LabG_NormalGC, XmLabelGadget, label.normal_GC, 32) \
  X(LabG_Pixmap, XmLabelGadget, label.pixmap, 32) \
  X(LabG_PixmapInsensitive, XmLabelGadget, label.pixmap_insen, 32) \
  X(LabG__acceleratorText, XmLabelGadget, label._acc_text, 32) \
  X(LabG__label, XmLabelGadget, label._label, 32) \
  X(LabG_Highlight, XmLabelGadget, gadget.highlight_thickness, 16) \
  X(LabG_Shadow, XmLabelGadget, gadget.shadow_thickness, 16) \
  X(LabG_TextRect_height, XmLabelGadget, label.TextRect.height, 16) \
  X(LabG_TextRect_width, XmLabelGadget, label.TextRect.width, 16) \
  X(LabG_TextRect_x, XmLabelGadget, label.TextRect.x, 16) \
  X(LabG_TextRect_y, XmLabelGadget, label.TextRect.y, 16) \
  \
  X(CB_ActivateCall, XmCascadeButtonWidget, cascade_button.activate_callback, 32) \
  X(CB_ArmedPixmap, XmCascadeButtonWidget, cascade_button.armed_pixmap, 32) \
  X(CB_CascadeCall, XmCascadeButtonWidget, cascade_button.cascade_callback, 32) \
  X(CB_CascadePixmap, XmCascadeButtonWidget, cascade_button.cascade_pixmap, 32) \
  X(CB_Submenu, XmCascadeButtonWidget, cascade_button.submenu, 32) \
  X(CB_Cascade_height, XmCascadeButtonWidget, cascade_button.cascade_rect.height, 16) \
  X(CB_Cascade_width, XmCascadeButtonWidget, cascade_button.cascade_rect.width, 16) \
  X(CB_Cascade_x, XmCascadeButtonWidget, cascade_button.cascade_rect.x, 16) \
  X(CB_Cascade_y, XmCascadeButtonWidget, cascade_button.cascade_rect.y, 16) \
  \
  X(CBG_ActivateCall, XmCascadeButtonGadget, cascade_button.activate_callback, 32) \
  X(CBG_Cache, XmCascadeButtonGadget, cascade_button.cache, 32) \
  X(CBG_CascadeCall, XmCascadeButtonGadget, cascade_button.cascade_callback, 32) \
  X(CBG_Submenu, XmCascadeButtonGadget, cascade_button.submenu, 32) \
  X(CBG_Timer, XmCascadeButtonGadget, cascade_button.timer, 32) \
  X(CBG_Cascade_height, XmCascadeButtonGadget, cascade_button.cascade_rect.height, 16) \
  X(CBG_Cascade_width, XmCascadeButtonGadget, cascade_button.cascade_rect.width, 16) \
  X(CBG_Cascade_x, XmCascadeButtonGadget, cascade_button.cascade_rect.x, 16) \
  X(CBG_Cascade_y, XmCascadeButtonGadget, cascade_button.cascade_rect.y, 16) \
  X(CBG_Armed, XmCascadeButtonGadget, cascade_button.armed, 8) \
  \
  X(PBG_ActivateCallback, XmPushButtonGadget, pushbutton.activate_callback, 32) \
  X(PBG_ArmCallback, XmPushButtonGadget, pushbutton.arm_callback, 32) \
  X(PBG_Cache, XmPushButtonGadget, pushbutton.cache, 32) \
  X(PBG_ClickCount, XmPushButtonGadget, pushbutton.click_count, 32) \
  X(PBG_DisarmCallback, XmPushButtonGadget, pushbutton.disarm_callback, 32) \
  X(PBG_ShowAsDefault, XmPushButtonGadget, pushbutton.show_as_default, 16) \
  X(PBG_Armed, XmPushButtonGadget, pushbutton.armed, 8) \
  X(PBG_Compatible, XmPushButtonGadget, pushbutton.compatible, 8) \
  \
  X(TBG_ArmCB, XmToggleButtonGadget, toggle.arm_CB, 32) \
  X(TBG_Cache, XmToggleButtonGadget, toggle.cache, 32) \
  X(TBG_DisarmCB, XmToggleButtonGadget, toggle.disarm_CB, 32) \
  X(TBG_ValueChangedCB, XmToggleButtonGadget, toggle.value_changed_CB, 32) \
  X(TBG_Armed, XmToggleButtonGadget, toggle.Armed, 8) \
  X(TBG_IndicatorSet, XmToggleButtonGadget, toggle.indicator_set, 8) \
  X(TBG_Set, XmToggleButtonGadget, toggle.set, 8) \
  X(TBG_VisualSet, XmToggleButtonGadget, toggle.visual_set, 8) \
  \
  X(SEPG_Cache, XmSeparatorGadget, separator.cache, 32) \
  \
  X(RC_Boxes, XmRowColumnWidget, row_column.boxes, 32) \
  X(RC_CascadeBtn, XmRowColumnWidget, row_column.cascadeBtn, 32) \
  X(RC_EntryClass, XmRowColumnWidget, row_column.entry_class, 32) \
  X(RC_Entry_cb, XmRowColumnWidget, row_column.entry_callback, 32) \
  X(RC_HelpPb, XmRowColumnWidget, row_column.help_pushbutton, 32) \
  X(RC_Map_cb, XmRowColumnWidget, row_column.map_callback, 32) \
  X(RC_MemWidget, XmRowColumnWidget, row_column.memory_subwidget, 32) \
  X(RC_MenuAccelerator, XmRowColumnWidget, row_column.menu_accelerator, 32) \
  X(RC_MenuPost, XmRowColumnWidget, row_column.menuPost, 32) \
  X(RC_Mnemonic, XmRowColumnWidget, row_column.mnemonic, 32) \
  X(RC_MnemonicCharSet, XmRowColumnWidget, row_column.mnemonicCharSet, 32) \
  X(RC_OptionLabel, XmRowColumnWidget, row_column.option_label, 32) \
  X(RC_OptionSubMenu, XmRowColumnWidget, row_column.option_submenu, 32) \
  X(RC_ParentShell, XmRowColumnWidget, row_column.ParentShell, 32) \
  X(RC_PopupPosted, XmRowColumnWidget, row_column.popupPosted, 32) \
  X(RC_PostButton, XmRowColumnWidget, row_column.postButton, 32) \
  X(RC_PostEventType, XmRowColumnWidget, row_column.postEventType, 32) \
  X(RC_PostModifiers, XmRowColumnWidget, row_column.postModifiers, 32) \
  X(RC_TearOffControl, XmRowColumnWidget, row_column.tear_off_control, 32) \
  X(RC_Unmap_cb, XmRowColumnWidget, row_column.unmap_callback, 32) \
  X(RC_EntryBorder, XmRowColumnWidget, row_column.entry_border, 16) \
  X(RC_MarginH, XmRowColumnWidget, row_column.margin_height, 16) \
  X(RC_MarginW, XmRowColumnWidget, row_column.margin_width, 16) \
  X(RC_NCol, XmRowColumnWidget, row_column.num_columns, 16) \
  X(RC_Spacing, XmRowColumnWidget, row_column.spacing, 16) \
  X(RC_AdjLast, XmRowColumnWidget, row_column.adjust_last, 8) \
  X(RC_AdjMargin, XmRowColumnWidget, row_column.adjust_margin, 8) \
  X(RC_DoMarginAdjust, XmRowColumnWidget, row_column.adjust_margin, 8) \
  X(RC_EntryAlignment, XmRowColumnWidget, row_column.entry_alignment, 8) \
  X(RC_EntryVerticalAlignment, XmRowColumnWidget, row_column.entry_vertical_alignment, 8) \
  X(RC_IsHomogeneous, XmRowColumnWidget, row_column.homogeneous, 8) \
  X(RC_OldFocusPolicy, XmRowColumnWidget, row_column.oldFocusPolicy, 8) \
  X(RC_Orientation, XmRowColumnWidget, row_column.orientation, 8) \
  X(RC_Packing, XmRowColumnWidget, row_column.packing, 8) \
  X(RC_PopupEnabled, XmRowColumnWidget, row_column.popup_enabled, 8) \
  X(RC_RadioAlwaysOne, XmRowColumnWidget, row_column.radio_one, 8) \
  X(RC_RadioBehavior, XmRowColumnWidget, row_column.radio, 8) \
  X(RC_ResizeHeight, XmRowColumnWidget, row_column.resize_height, 8) \
  X(RC_ResizeWidth, XmRowColumnWidget, row_column.resize_width, 8) \
  X(RC_TearOffModel, XmRowColumnWidget, row_column.TearOffModel, 8) \
  X(RC_Type, XmRowColumnWidget, row_column.type, 8) \
  X(RC_popupMenuClick, XmRowColumnWidget, row_column.popup_menu_click, 8) \
  \
  X(MGR_KeyboardList, XmManagerWidget, manager.keyboard_list, 32) \
  X(MGR_NumKeyboardEntries, XmManagerWidget, manager.num_keyboard_entries, 16) \
  X(MGR_ShadowThickness, XmManagerWidget, manager.shadow_thickness, 16) \
  X(MGR_SizeKeyboardList, XmManagerWidget, manager.size_keyboard_list, 16) \
  \
  X(Prim_ShadowThickness, XmPrimitiveWidget, primitive.shadow_thickness, 16) \
  X(Prim_HaveTraversal, XmPrimitiveWidget, primitive.have_traversal, 8) \
  \
  X(G_HighlightThickness, XmGadget, gadget.highlight_thickness, 16) \
  X(G_ShadowThickness, XmGadget, gadget.shadow_thickness, 16) \
  \
  X(MS_FocusPolicy, XmMenuShellWidget, menu_shell.focus_policy, 8) \
  \
  X(XtBackground, Widget, core.background_pixel, 32) \
  X(XtX, Widget, core.x, 16) \
  X(XtY, Widget, core.y, 16) \
  X(XtWidth, Widget, core.width, 16) \
  X(XtHeight, Widget, core.height, 16) \
  X(XtBorderWidth, Widget, core.border_width, 16) \
  \
  X(GetSrc, XmTextWidget, text.source, 32)

/* Fields of a gadget's shared cache record. */
#define KRT_XM_CACHED(X) \
  X(LabG_MarginBottom, XmLabelGadget, label.cache, margin_bottom, 16) \
  X(LabG_MarginHeight, XmLabelGadget, label.cache, margin_height, 16) \
  X(LabG_MarginLeft, XmLabelGadget, label.cache, margin_left, 16) \
  X(LabG_MarginRight, XmLabelGadget, label.cache, margin_right, 16) \
  X(LabG_MarginTop, XmLabelGadget, label.cache, margin_top, 16) \
  X(LabG_MarginWidth, XmLabelGadget, label.cache, margin_width, 16) \
  X(LabG_Alignment, XmLabelGadget, label.cache, alignment, 8) \
  X(LabG_LabelType, XmLabelGadget, label.cache, label_type, 8) \
  X(LabG_MenuType, XmLabelGadget, label.cache, menu_type, 8) \
  X(LabG_RecomputeSize, XmLabelGadget, label.cache, recompute_size, 8) \
  X(LabG_SkipCallback, XmLabelGadget, label.cache, skipCallback, 8) \
  X(LabG_StringDirection, XmLabelGadget, label.cache, string_direction, 8) \
  \
  X(CBG_ArmedPixmap, XmCascadeButtonGadget, cascade_button.cache, armed_pixmap, 32) \
  X(CBG_CascadePixmap, XmCascadeButtonGadget, cascade_button.cache, cascade_pixmap, 32) \
  X(CBG_MapDelay, XmCascadeButtonGadget, cascade_button.cache, map_delay, 32) \
  \
  X(PBG_ArmColor, XmPushButtonGadget, pushbutton.cache, arm_color, 32) \
  X(PBG_ArmPixmap, XmPushButtonGadget, pushbutton.cache, arm_pixmap, 32) \
  X(PBG_BackgroundGc, XmPushButtonGadget, pushbutton.cache, background_gc, 32) \
  X(PBG_FillGc, XmPushButtonGadget, pushbutton.cache, fill_gc, 32) \
  X(PBG_Timer, XmPushButtonGadget, pushbutton.cache, timer, 32) \
  X(PBG_UnarmPixmap, XmPushButtonGadget, pushbutton.cache, unarm_pixmap, 32) \
  X(PBG_DefaultButtonShadowThickness, XmPushButtonGadget, pushbutton.cache, default_button_shadow_thickness, 16) \
  X(PBG_FillOnArm, XmPushButtonGadget, pushbutton.cache, fill_on_arm, 8) \
  X(PBG_MultiClick, XmPushButtonGadget, pushbutton.cache, multiClick, 8) \
  \
  X(TBG_BackgroundGC, XmToggleButtonGadget, toggle.cache, background_gc, 32) \
  X(TBG_InsenPixmap, XmToggleButtonGadget, toggle.cache, insen_pixmap, 32) \
  X(TBG_OnPixmap, XmToggleButtonGadget, toggle.cache, on_pixmap, 32) \
  X(TBG_SelectColor, XmToggleButtonGadget, toggle.cache, select_color, 32) \
  X(TBG_SelectGC, XmToggleButtonGadget, toggle.cache, select_GC, 32) \
  X(TBG_IndicatorDim, XmToggleButtonGadget, toggle.cache, indicator_dim, 16) \
  X(TBG_Spacing, XmToggleButtonGadget, toggle.cache, spacing, 16) \
  X(TBG_FillOnSelect, XmToggleButtonGadget, toggle.cache, fill_on_select, 8) \
  X(TBG_IndOn, XmToggleButtonGadget, toggle.cache, ind_on, 8) \
  X(TBG_IndType, XmToggleButtonGadget, toggle.cache, ind_type, 8) \
  X(TBG_Visible, XmToggleButtonGadget, toggle.cache, visible, 8) \
  \
  X(SEPG_SeparatorGC, XmSeparatorGadget, separator.cache, separator_GC, 32) \
  X(SEPG_Margin, XmSeparatorGadget, separator.cache, margin, 16) \
  X(SEPG_Orientation, XmSeparatorGadget, separator.cache, orientation, 8) \
  X(SEPG_SeparatorType, XmSeparatorGadget, separator.cache, separator_type, 8)

/* Fields of the widget's parent manager. */
#define KRT_XM_PARENT(X) \
  X(XmParentBackgroundGC, XmManagerWidget, manager.background_GC, 32) \
  X(XmParentHighlightGC, XmManagerWidget, manager.highlight_GC, 32) \
  X(XmParentTopShadowGC, XmManagerWidget, manager.top_shadow_GC, 32) \
  X(XmParentBottomShadowGC, XmManagerWidget, manager.bottom_shadow_GC, 32)

/* Rectangles returned by value. */
#define KRT_XM_RECTS(X) \
  X(LabG_TextRect, XmLabelGadget, label.TextRect) \
  X(LabG_AccTextRect, XmLabelGadget, label.acc_TextRect) \
  X(CBG_CascadeRect, XmCascadeButtonGadget, cascade_button.cascade_rect)

/* Flag bits: a setter and a test on one bit of one flag byte. */
#define KRT_XM_FLAGS(X) \
  X(CB_SetArmed, CB_IsArmed, XmCascadeButtonWidget, cascade_button.armed, XmCB_ARMED_BIT) \
  X(CB_SetTraverse, CB_Traversing, XmCascadeButtonWidget, cascade_button.armed, XmCB_TRAVERSE_BIT) \
  X(CBG_SetArmed, CBG_IsArmed, XmCascadeButtonGadget, cascade_button.armed, XmCBG_ARMED_BIT) \
  X(CBG_SetTraverse, CBG_Traversing, XmCascadeButtonGadget, cascade_button.armed, XmCBG_TRAVERSE_BIT) \
  X(RC_SetArmed, RC_IsArmed, XmRowColumnWidget, row_column.armed, XmRC_ARMED_BIT) \
  X(RC_SetBeingArmed, RC_BeingArmed, XmRowColumnWidget, row_column.armed, XmRC_BEING_ARMED_BIT) \
  X(RC_SetExpose, RC_DoExpose, XmRowColumnWidget, row_column.armed, XmRC_EXPOSE_BIT) \
  X(RC_SetWindowMoved, RC_WindowHasMoved, XmRowColumnWidget, row_column.armed, XmRC_WINDOW_MOVED_BIT) \
  X(RC_SetWidgetMoved, RC_WidgetHasMoved, XmRowColumnWidget, row_column.armed, XmRC_WIDGET_MOVED_BIT) \
  X(RC_SetPoppingDown, RC_PoppingDown, XmRowColumnWidget, row_column.armed, XmRC_POPPING_DOWN_BIT) \
  X(RC_SetFromResize, RC_FromResize, XmRowColumnWidget, row_column.armed, XmRC_FROM_RESIZE_BIT) \
  X(RC_SetTornOff, RC_TornOff, XmRowColumnWidget, row_column.to_state, XmTO_TORN_OFF_BIT) \
  X(RC_SetFromInit, RC_FromInit, XmRowColumnWidget, row_column.to_state, XmTO_FROM_INIT_BIT) \
  X(RC_SetTearOffDirty, RC_TearOffDirty, XmRowColumnWidget, row_column.to_state, XmTO_VISUAL_DIRTY_BIT) \
  X(RC_SetTearOffActive, RC_TearOffActive, XmRowColumnWidget, row_column.to_state, XmTO_ACTIVE_BIT)

/* Class tests through the fast-subclass bit of Motif's base class extension. */
#define KRT_XM_FAST_TESTS(X) \
  X(XmIsCascadeButton, 1, XmCASCADE_BUTTON_BIT) \
  X(XmIsCascadeButtonGadget, 2, XmCASCADE_BUTTON_GADGET_BIT) \
  X(XmIsCommandBox, 3, XmCOMMAND_BOX_BIT) \
  X(XmIsDialogShell, 4, XmDIALOG_SHELL_BIT) \
  X(XmIsList, 5, XmLIST_BIT) \
  X(XmIsForm, 6, XmFORM_BIT) \
  X(XmIsTextField, 7, XmTEXT_FIELD_BIT) \
  X(XmIsGadget, 8, XmGADGET_BIT) \
  X(XmIsLabel, 9, XmLABEL_BIT) \
  X(XmIsLabelGadget, 10, XmLABEL_GADGET_BIT) \
  X(XmIsMainWindow, 11, XmMAIN_WINDOW_BIT) \
  X(XmIsManager, 12, XmMANAGER_BIT) \
  X(XmIsMenuShell, 13, XmMENU_SHELL_BIT) \
  X(XmIsDrawnButton, 14, XmDRAWN_BUTTON_BIT) \
  X(XmIsPrimitive, 15, XmPRIMITIVE_BIT) \
  X(XmIsPushButton, 16, XmPUSH_BUTTON_BIT) \
  X(XmIsPushButtonGadget, 17, XmPUSH_BUTTON_GADGET_BIT) \
  X(XmIsRowColumn, 18, XmROW_COLUMN_BIT) \
  X(XmIsScrollBar, 19, XmSCROLL_BAR_BIT) \
  X(XmIsScrolledWindow, 20, XmSCROLLED_WINDOW_BIT) \
  X(XmIsSelectionBox, 21, XmSELECTION_BOX_BIT) \
  X(XmIsSeparator, 22, XmSEPARATOR_BIT) \
  X(XmIsSeparatorGadget, 23, XmSEPARATOR_GADGET_BIT) \
  X(XmIsText, 24, XmTEXT_BIT) \
  X(XmIsToggleButton, 25, XmTOGGLE_BUTTON_BIT) \
  X(XmIsToggleButtonGadget, 26, XmTOGGLE_BUTTON_GADGET_BIT) \
  X(XmIsDropTransfer, 27, XmDROP_TRANSFER_BIT) \
  X(XmIsDropSiteManager, 28, XmDROP_SITE_MANAGER_BIT) \
  X(XmIsDisplay, 29, XmDISPLAY_BIT) \
  X(XmIsScreen, 30, XmSCREEN_BIT) \
  X(XmIsArrowButton, 32, XmARROW_BUTTON_BIT) \
  X(XmIsArrowButtonGadget, 33, XmARROW_BUTTON_GADGET_BIT) \
  X(XmIsBulletinBoard, 34, XmBULLETIN_BOARD_BIT) \
  X(XmIsDrawingArea, 35, XmDRAWING_AREA_BIT) \
  X(XmIsFileSelectionBox, 36, XmFILE_SELECTION_BOX_BIT) \
  X(XmIsFrame, 37, XmFRAME_BIT) \
  X(XmIsMessageBox, 38, XmMESSAGE_BOX_BIT) \
  X(XmIsSash, 39, XmSASH_BIT) \
  X(XmIsScale, 40, XmSCALE_BIT) \
  X(XmIsPanedWindow, 41, XmPANED_WINDOW_BIT) \
  X(XmIsDragIcon, 44, XmDRAG_ICON_BIT) \
  X(XmIsTearOffButton, 45, XmTEAROFF_BUTTON_BIT) \
  X(XmIsDragOverShell, 46, XmDRAG_OVER_SHELL_BIT) \
  X(XmIsDragContext, 47, XmDRAG_CONTEXT_BIT)

/* Class tests through the toolkit's subclass test. */
#define KRT_XM_CLASS_TESTS(X) \
  X(XmIsExtObject, xmExtObjectClass) \
  X(XmIsCommand, xmCommandWidgetClass) \
  X(XmIsDesktopObject, xmDesktopClass) \
  X(XmIsDialogShellExt, xmDialogShellExtObjectClass) \
  X(XmIsDragIconObjectClass, xmDragIconObjectClass) \
  X(XmIsProtocol, xmProtocolObjectClass) \
  X(XmIsShellExt, xmShellExtObjectClass) \
  X(XmIsVendorShell, vendorShellWidgetClass) \
  X(XmIsVendorShellExt, xmVendorShellExtObjectClass) \
  X(XmIsWorldObject, xmWorldClass)

/* Cache parts of the gadget classes held in Motif's class variables. */
#define KRT_XM_CLASS_CACHES(X) \
  X(LabG_ClassCachePart, XmLabelGadgetClass, xmLabelGadgetClass) \
  X(PBG_ClassCachePart, XmPushButtonGadgetClass, xmPushButtonGadgetClass) \
  X(SEPG_ClassCachePart, XmSeparatorGadgetClass, xmSeparatorGadgetClass) \
  X(TBG_ClassCachePart, XmToggleButtonGadgetClass, xmToggleButtonGadgetClass)

/* Drop-site-manager class methods, in slot order. */
#define KRT_XM_DSM_METHODS(X) \
  X(DSMCreateInfo, createInfo, void, (XmDropSiteManagerObject m, Widget w, ArgList a, Cardinal n), (m, w, a, n)) \
  X(DSMDestroyInfo, destroyInfo, void, (XmDropSiteManagerObject m, Widget w), (m, w)) \
  X(DSMStartUpdate, startUpdate, void, (XmDropSiteManagerObject m, Widget w), (m, w)) \
  X(DSMRetrieveInfo, retrieveInfo, void, (XmDropSiteManagerObject m, Widget w, ArgList a, Cardinal n), (m, w, a, n)) \
  X(DSMUpdateInfo, updateInfo, void, (XmDropSiteManagerObject m, Widget w, ArgList a, Cardinal n), (m, w, a, n)) \
  X(DSMEndUpdate, endUpdate, void, (XmDropSiteManagerObject m, Widget w), (m, w)) \
  X(DSMUpdate, updateDSM, void, (XmDropSiteManagerObject m, XtPointer c, XtPointer d), (m, c, d)) \
  X(DSMProcessMotion, processMotion, void, (XmDropSiteManagerObject m, XtPointer c, XtPointer d), (m, c, d)) \
  X(DSMProcessDrop, processDrop, void, (XmDropSiteManagerObject m, XtPointer c, XtPointer d), (m, c, d)) \
  X(DSMOperationChanged, operationChanged, void, (XmDropSiteManagerObject m, XtPointer c, XtPointer d), (m, c, d)) \
  X(DSMChangeRoot, changeRoot, void, (XmDropSiteManagerObject m, XtPointer c, XtPointer d), (m, c, d)) \
  X(DSMInsertInfo, insertInfo, void, (XmDropSiteManagerObject m, XtPointer i, XtPointer d), (m, i, d)) \
  X(DSMRemoveInfo, removeInfo, void, (XmDropSiteManagerObject m, XtPointer i), (m, i)) \
  X(DSMSyncTree, syncTree, void, (XmDropSiteManagerObject m, Widget s), (m, s)) \
  X(DSMGetTreeFromDSM, getTreeFromDSM, int, (XmDropSiteManagerObject m, Widget s, XtPointer p), (m, s, p)) \
  X(DSMCreateTable, createTable, void, (XmDropSiteManagerObject m), (m)) \
  X(DSMDestroyTable, destroyTable, void, (XmDropSiteManagerObject m), (m)) \
  X(DSMRegisterInfo, registerInfo, void, (XmDropSiteManagerObject m, Widget w, XtPointer i), (m, w, i)) \
  X(DSMWidgetToInfo, widgetToInfo, XtPointer, (XmDropSiteManagerObject m, Widget w), (m, w)) \
  X(DSMUnregisterInfo, unregisterInfo, void, (XmDropSiteManagerObject m, XtPointer i), (m, i))

/* Window-manager protocol procedures: the protocol function on the shell's
 * WM_PROTOCOLS atom. */
#define KRT_XM_WM_PROTOCOLS(X) \
  X(XmAddWMProtocols, XmAddProtocols, (Widget s, Atom *p, Cardinal n), (p, n)) \
  X(XmRemoveWMProtocols, XmRemoveProtocols, (Widget s, Atom *p, Cardinal n), (p, n)) \
  X(XmAddWMProtocolCallback, XmAddProtocolCallback, (Widget s, Atom p, XtCallbackProc c, XtPointer d), (p, c, d)) \
  X(XmRemoveWMProtocolCallback, XmRemoveProtocolCallback, (Widget s, Atom p, XtCallbackProc c, XtPointer d), (p, c, d)) \
  X(XmActivateWMProtocol, XmActivateProtocol, (Widget s, Atom p), (p)) \
  X(XmDeactivateWMProtocol, XmDeactivateProtocol, (Widget s, Atom p), (p)) \
  X(XmSetWMProtocolHooks, XmSetProtocolHooks, \
    (Widget s, Atom p, XtCallbackProc pre, XtPointer pre_data, XtCallbackProc post, XtPointer post_data), \
    (p, pre, pre_data, post, post_data))

#endif
