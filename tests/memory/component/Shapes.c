/* Module Shapes, written as the compiler writes a module of a dynamically
 * loaded component: its type descriptors, scripts and method tables are
 * static data of the shared object; the module body registers the module
 * with KRT_MODULEDLL, which copies them into storage that outlives the
 * component, and from then on the code names each type through its
 * descriptor's `actual`, the copy. Built as a shared object; the program
 * that loads it (host.c) provides the run-time library. */
#include <stdio.h>

#include "Shapes.h"

static KRT_ModuleDesc Shapes_desc;
static KRT_TD Shapes_Label_td, Shapes_Shape_td, Shapes_Square_td;

/* The copies of this component's modules, newest first. */
static KRT_ModuleDesc *Shapes_component;

/* ---- Globals ---- */
Shapes_Shape *Shapes_list;        /* every shape, newest first */
Shapes_Square *Shapes_corners[4]; /* squares of the list, but the last is on no list */
Shapes_Shape Shapes_origin;       /* a record: its label is held only here */

/* The globals script is patched in place at registration: not constant. */
static uint32_t Shapes_offs[] = {
    (uint32_t)&Shapes_list,
    KRT_TAG_ARR, (uint32_t)&Shapes_corners[3], (uint32_t)&Shapes_corners[0],
    KRT_TAG_REC, (uint32_t)&Shapes_Shape_td, (uint32_t)&Shapes_origin,
    KRT_TAG_END};
static void *Shapes_cmds[1] = {NULL};
static void *Shapes_cnms[1] = {NULL};

/* ---- Type-bound procedures ---- */
static int32_t Shapes_Shape_Area(Shapes_Shape *self) {
  (void)self;
  return 0;
}

static int32_t Shapes_Square_Area(Shapes_Square *self) { return self->side * self->side; }

static int32_t Shapes_Square_Side(Shapes_Square *self) { return self->side; }

/* ---- Type descriptors ---- */
static const uint32_t Shapes_Label_offs[] = {KRT_TAG_END};
static const uint32_t Shapes_Shape_offs[] = {
    offsetof(Shapes_Shape, next) + 4, offsetof(Shapes_Shape, label) + 4, KRT_TAG_END};
static const uint32_t Shapes_Square_offs[] = {
    KRT_TAG_REC, (uint32_t)&Shapes_Shape_td, offsetof(Shapes_Square, shape) + 4,
    offsetof(Shapes_Square, note) + 4, KRT_TAG_END};

static KRT_PROC Shapes_Shape_methods[] = {(KRT_PROC)Shapes_Shape_Area};
static KRT_PROC Shapes_Square_methods[] = {(KRT_PROC)Shapes_Square_Area,
                                           (KRT_PROC)Shapes_Square_Side};

static KRT_TD Shapes_Label_td = {
    sizeof(Shapes_Label), "Label", &Shapes_desc, &Shapes_Shape_td, 0, 0,
    {&Shapes_Label_td}, NULL, Shapes_Label_offs, NULL, NULL, NULL, &Shapes_Label_td,
    KRT_TD_MAGIC};
static KRT_TD Shapes_Shape_td = {
    sizeof(Shapes_Shape), "Shape", &Shapes_desc, &Shapes_Square_td, 1, 0,
    {&Shapes_Shape_td}, Shapes_Shape_methods, Shapes_Shape_offs, NULL, NULL, NULL,
    &Shapes_Shape_td, KRT_TD_MAGIC};
static KRT_TD Shapes_Square_td = {
    sizeof(Shapes_Square), "Square", &Shapes_desc, NULL, 2, 1,
    {&Shapes_Shape_td, &Shapes_Square_td}, Shapes_Square_methods, Shapes_Square_offs, NULL,
    NULL, NULL, &Shapes_Square_td, KRT_TD_MAGIC};

static KRT_ModuleDesc Shapes_desc = {NULL, NULL, "Shapes", Shapes_offs,
                                     Shapes_cmds, Shapes_cnms, &Shapes_Label_td};

/* ---- Procedures ---- */
static Shapes_Label *Shapes_NewLabel(int32_t serial) {
  Shapes_Label *label;
  KRT_NEW(Shapes_Label_td.actual, (void **)&label, sizeof(Shapes_Label), 0);
  label->serial = serial;
  snprintf(label->text, sizeof label->text, "label %d", (int)serial);
  return label;
}

/* Every shape comes after a few objects that nothing keeps, so that the
 * live ones lie spread over several blocks. */
static Shapes_Shape *Shapes_NewShape(int32_t id) {
  Shapes_Shape *shape;
  void *garbage;
  for (int i = 0; i < 4; i++) KRT_NEW(Shapes_Label_td.actual, &garbage, sizeof(Shapes_Label), 0);
  KRT_NEW(Shapes_Shape_td.actual, &garbage, sizeof(Shapes_Shape), 0);
  if (id % 3 == 0) {
    Shapes_Square *square;
    KRT_NEW(Shapes_Square_td.actual, (void **)&square, sizeof(Shapes_Square), 0);
    square->side = Shapes_SIDE_OF(id);
    square->note = Shapes_NewLabel(-id);
    shape = &square->shape;
  } else {
    KRT_NEW(Shapes_Shape_td.actual, (void **)&shape, sizeof(Shapes_Shape), 0);
  }
  shape->id = id;
  shape->label = Shapes_NewLabel(id);
  return shape;
}

/* Called by the loader before it unloads the component. */
void Shapes_Unload(void) { KRT_DISABLE_COMPONENT(Shapes_component); }

static KRT_BOOLEAN Shapes_initialised = 0;

void Shapes_BEGIN(void) {
  if (Shapes_initialised) return;
  Shapes_initialised = 1;
  KRT_MODULEDLL(&Shapes_component, &Shapes_desc, 0);
  int corners = 0;
  for (int32_t id = 0; id < Shapes_COUNT; id++) {
    Shapes_Shape *shape = Shapes_NewShape(id);
    shape->next = Shapes_list;
    Shapes_list = shape;
    if (id % 3 == 0 && corners < 3)
      Shapes_corners[corners++] = KRT_GUARDP_F(shape, Shapes_Square_td.actual);
  }
  Shapes_corners[3] = (Shapes_Square *)Shapes_NewShape(3);
  Shapes_origin.label = Shapes_NewLabel(-1);
}
