// Every accessor of the table against Motif's own macro on a real widget of
// its family: the field is set to distinctive values through the record and
// both must read them back; then NIL arguments must raise the nil trap.
#include <gtest/gtest.h>
#include <string.h>

#include "traps.h"
#include "widgets.h"

namespace {

// A value whose bytes differ from one seed to the next and from what a
// widget normally holds.
template <typename T>
T distinctive(unsigned seed) {
  // Byte i is 0x5A + 0x13*i + 0x29*seed mod 256: byte 0 is 0x83 for seed 1 and 0xAC for seed 2.
  // memcpy builds the value of any field type from these bytes.
  unsigned char bytes[sizeof(T)];
  for (unsigned i = 0; i < sizeof bytes; i++) bytes[i] = static_cast<unsigned char>(0x5A + 0x13 * i + 0x29 * seed);
  T value;
  memcpy(&value, bytes, sizeof value);
  return value;
}

// Each entry of KRT_XM_FIELDS expands CHECK. name(record) expands Motif's function-like macro,
// while (name)(...) is not followed directly by '(' and so calls the procedure of the same name.
// Both must read the two values written through the record, and the field is restored afterwards.
TEST(Accessors, DirectFieldsReadWhatTheMacroReads) {
#define CHECK(name, Record, field, bits)                                           \
  {                                                                                \
    auto record = reinterpret_cast<Record>(instance<Record>());                    \
    auto saved = record->field;                                                    \
    for (unsigned seed = 1; seed <= 2; seed++) {                                   \
      auto value = distinctive<decltype(saved)>(seed);                             \
      record->field = value;                                                       \
      EXPECT_EQ(name(record), value) << #name " (macro)";                         \
      EXPECT_EQ((name)(reinterpret_cast<Widget>(record)), value) << #name;        \
    }                                                                              \
    record->field = saved;                                                         \
    EXPECT_TRUE(raises_nil([] { (void)(name)(nullptr); })) << #name;               \
  }
  KRT_XM_FIELDS(CHECK)
#undef CHECK
}

// The field lies behind a cache pointer. With that pointer null, the procedure must raise the nil
// trap as well; the pointer is put back afterwards.
TEST(Accessors, CachedFieldsReadWhatTheMacroReads) {
#define CHECK(name, Record, cache, field, bits)                                    \
  {                                                                                \
    auto record = reinterpret_cast<Record>(instance<Record>());                    \
    auto saved = record->cache->field;                                             \
    for (unsigned seed = 1; seed <= 2; seed++) {                                   \
      auto value = distinctive<decltype(saved)>(seed);                             \
      record->cache->field = value;                                                \
      EXPECT_EQ(name(record), value) << #name " (macro)";                         \
      EXPECT_EQ((name)(reinterpret_cast<Widget>(record)), value) << #name;        \
    }                                                                              \
    record->cache->field = saved;                                                  \
    EXPECT_TRUE(raises_nil([] { (void)(name)(nullptr); })) << #name;               \
    auto shared = record->cache;                                                   \
    record->cache = nullptr;                                                       \
    EXPECT_TRUE(raises_nil([] { (void)(name)(instance<Record>()); })) << #name " without cache"; \
    record->cache = shared;                                                        \
  }
  KRT_XM_CACHED(CHECK)
#undef CHECK
}

TEST(Accessors, ParentFieldsReadWhatTheMacroReads) {
  // The label's parent record holds the fields that KRT_XM_PARENT reads through the child.
  Widget child = widgets().label;
#define CHECK(name, Record, field, bits)                                           \
  {                                                                                \
    auto parent = reinterpret_cast<Record>(XtParent(child));                       \
    auto saved = parent->field;                                                    \
    auto value = distinctive<decltype(saved)>(3);                                  \
    parent->field = value;                                                         \
    EXPECT_EQ(name(child), value) << #name " (macro)";                            \
    EXPECT_EQ((name)(child), value) << #name;                                      \
    parent->field = saved;                                                         \
    EXPECT_TRUE(raises_nil([] { (void)(name)(nullptr); })) << #name;               \
    EXPECT_TRUE(raises_nil([] { (void)(name)(widgets().shell); })) << #name " without parent"; \
  }
  // The shell has no parent, so the procedures must raise the nil trap for it.
  KRT_XM_PARENT(CHECK)
#undef CHECK
}

// XRectangle has no operator==, so the fields are compared one by one.
bool same(const XRectangle &a, const XRectangle &b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// x = -7 checks the sign of the coordinate; width 40000, above 32767, checks that the size reads
// unsigned.
TEST(Accessors, RectanglesAreTheMacrosAndTheFourSingleReaders) {
#define CHECK(name, Record, field)                                                 \
  {                                                                                \
    auto record = reinterpret_cast<Record>(instance<Record>());                    \
    XRectangle saved = record->field;                                              \
    record->field = XRectangle{-7, 1234, 40000, 99};                               \
    XRectangle ours = (name)(reinterpret_cast<Widget>(record));                    \
    EXPECT_TRUE(same(ours, name(record))) << #name;                                \
    EXPECT_EQ(ours.x, -7);                                                         \
    EXPECT_EQ(ours.width, 40000);                                                  \
    record->field = saved;                                                         \
    EXPECT_TRUE(raises_nil([] { (void)(name)(nullptr); })) << #name;               \
  }
  KRT_XM_RECTS(CHECK)
#undef CHECK
  Widget g = widgets().label_gadget;
  // The whole-rectangle reader must agree with the four single readers on the gadget's text
  // rectangle.
  reinterpret_cast<XmLabelGadget>(g)->label.TextRect = XRectangle{-3, 5, 700, 9};
  XRectangle r = (LabG_TextRect)(g);
  EXPECT_TRUE(same(r, XRectangle{(LabG_TextRect_x)(g), (LabG_TextRect_y)(g), (LabG_TextRect_width)(g),
                                 (LabG_TextRect_height)(g)}));
  Widget c = widgets().cascade_button_gadget;
  // The same agreement for the cascade rectangle.
  reinterpret_cast<XmCascadeButtonGadget>(c)->cascade_button.cascade_rect = XRectangle{4, -6, 8, 600};
  r = (CBG_CascadeRect)(c);
  EXPECT_TRUE(same(r, XRectangle{(CBG_Cascade_x)(c), (CBG_Cascade_y)(c), (CBG_Cascade_width)(c),
                                 (CBG_Cascade_height)(c)}));
}

// Every start value of the flag byte, both values: the setter leaves the
// byte as the macro leaves it, and the test agrees with the macro's test.
TEST(Accessors, FlagSettersAndTestsMatchTheMacrosBitByBit) {
// For each of the 256 start bytes and both values, the procedure must leave the byte exactly as
// the macro does. The test procedure's boolean must match whether the macro's masked result is
// non-zero.
#define CHECK(setter, test, Record, byte, bit)                                     \
  {                                                                                \
    auto record = reinterpret_cast<Record>(instance<Record>());                    \
    Widget w = reinterpret_cast<Widget>(record);                                   \
    auto saved = record->byte;                                                     \
    for (int start = 0; start < 256; start++) {                                    \
      for (int value = 0; value <= 1; value++) {                                   \
        record->byte = static_cast<char>(start);                                   \
        setter(record, value);                                                     \
        auto by_macro = record->byte;                                              \
        record->byte = static_cast<char>(start);                                   \
        (setter)(w, static_cast<KRT_BOOLEAN>(value));                              \
        ASSERT_EQ(record->byte, by_macro) << #setter << " " << start << " " << value; \
      }                                                                            \
      record->byte = static_cast<char>(start);                                     \
      ASSERT_EQ((test)(w), test(record) != 0) << #test << " " << start;            \
    }                                                                              \
    record->byte = saved;                                                          \
    EXPECT_TRUE(raises_nil([] { (setter)(nullptr, 1); })) << #setter;             \
    EXPECT_TRUE(raises_nil([] { (void)(test)(nullptr); })) << #test;               \
  }
  KRT_XM_FLAGS(CHECK)
#undef CHECK
}

// 256 start bytes, 256 masks and two values, 131072 combinations. All three procedures must agree
// with RC_SetBit's macro.
TEST(Accessors, SetBitProceduresMatchTheMacros) {
  for (int start = 0; start < 256; start++) {
    for (int mask = 0; mask < 256; mask++) {
      for (int value = 0; value <= 1; value++) {
        unsigned char macro = static_cast<unsigned char>(start), ours[3];
        RC_SetBit(macro, mask, value);
        ours[0] = ours[1] = ours[2] = static_cast<unsigned char>(start);
        (CB_SetBit)(&ours[0], static_cast<unsigned char>(mask), static_cast<KRT_BOOLEAN>(value));
        (CBG_SetBit)(&ours[1], static_cast<unsigned char>(mask), static_cast<KRT_BOOLEAN>(value));
        (RC_SetBit)(&ours[2], static_cast<unsigned char>(mask), static_cast<KRT_BOOLEAN>(value));
        ASSERT_EQ(ours[0], macro);
        ASSERT_EQ(ours[1], macro);
        ASSERT_EQ(ours[2], macro);
      }
    }
  }
}

// RC_SetExpose sets 0x04 in the armed byte and nothing else, so none of the other flag tests see
// it.
TEST(Accessors, RowColumnExposeFlagAlone) {
  auto rc = reinterpret_cast<XmRowColumnWidget>(widgets().row_column);
  Widget w = widgets().row_column;
  auto saved = rc->row_column.armed;
  rc->row_column.armed = 0;
  (RC_SetExpose)(w, 1);
  EXPECT_EQ(rc->row_column.armed, 0x04);
  EXPECT_TRUE((RC_DoExpose)(w));
  EXPECT_FALSE((RC_IsArmed)(w));
  EXPECT_FALSE((RC_BeingArmed)(w));
  EXPECT_FALSE((RC_WindowHasMoved)(w));
  EXPECT_FALSE((RC_WidgetHasMoved)(w));
  EXPECT_FALSE((RC_PoppingDown)(w));
  EXPECT_FALSE((RC_FromResize)(w));
  (RC_SetExpose)(w, 0);
  EXPECT_EQ(rc->row_column.armed, 0);
  rc->row_column.armed = saved;
}

// With both setters applied the byte is 0x03. CBG_Armed returns that whole byte, while CBG_IsArmed
// answers 1.
TEST(Accessors, CascadeGadgetArmedIsTheWholeByte) {
  Widget g = widgets().cascade_button_gadget;
  auto cbg = reinterpret_cast<XmCascadeButtonGadget>(g);
  auto saved = cbg->cascade_button.armed;
  cbg->cascade_button.armed = 0;
  (CBG_SetArmed)(g, 1);
  (CBG_SetTraverse)(g, 1);
  EXPECT_EQ((CBG_Armed)(g), 0x03);
  EXPECT_EQ((CBG_IsArmed)(g), 1);
  cbg->cascade_button.armed = saved;
}
}  // namespace
