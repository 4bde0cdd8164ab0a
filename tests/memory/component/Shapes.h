/* The interface of the component Shapes (Shapes.c), as a client module sees
 * it: the records of its types and their type-bound procedures. The program
 * that loads the component looks its procedures up by name. */
#ifndef SHAPES_H
#define SHAPES_H

#include "krt_rts.h"

/* No pointers: its script is TAG_END alone. */
typedef struct Shapes_Label {
  int32_t serial;
  char text[28];
} Shapes_Label;

typedef struct Shapes_Shape {
  struct Shapes_Shape *next;
  Shapes_Label *label;
  int32_t id;
} Shapes_Shape;

/* Extends Shape: its script names the embedded Shape by descriptor. */
typedef struct Shapes_Square {
  Shapes_Shape shape;
  int32_t side;
  Shapes_Label *note;
} Shapes_Square;

/* Method tables: Area is entry 0 of Shape and Square, Side entry 1 of
 * Square. */
typedef int32_t (*Shapes_AreaProc)(Shapes_Shape *self);
typedef int32_t (*Shapes_SideProc)(Shapes_Square *self);
enum { Shapes_AREA = 0, Shapes_SIDE = 1 };

/* What Shapes_BEGIN builds: Shapes_COUNT shapes on Shapes_list, shape i a
 * Square when i % 3 == 0, labelled "label i" with serial i; a square's side
 * is i % 17 + 1 and its note has serial -i. */
enum { Shapes_COUNT = 3000 };
#define Shapes_SIDE_OF(id) ((id) % 17 + 1)

#endif
