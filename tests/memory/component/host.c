/* A program that loads the component Shapes (a shared object) with dlopen,
 * keeps some of its objects, unloads it and goes on using the objects; its
 * last step calls a method of an unloaded type, which must trap 21. It is
 * linked with -rdynamic and with the whole run-time library, so that the
 * component's calls of KRT_MODULEDLL, KRT_NEW, ... reach this program's
 * library. Collections run only when it asks (xrMM_GCAUTO off): every object
 * it uses is kept through a registered global. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Shapes.h"

static Shapes_Shape *Host_kept;    /* the component's list */
static Shapes_Square *Host_square; /* one square of it */
static uint32_t Host_offs[] = {(uint32_t)&Host_kept, (uint32_t)&Host_square, KRT_TAG_END};
static KRT_ModuleDesc Host_desc = {NULL, NULL, "Host", Host_offs, NULL, NULL, NULL};

static KRT_TD *type_of(const void *p) { return ((const KRT_ObjHeader *)p)[-1].td; }

/* IS: the object's type is T or an extension of T. */
static int is(const void *p, const KRT_TD *T) { return type_of(p)->base[T->level] == T; }

/* The number of shapes from s on that hold what the component wrote, or -1
 * at the first that does not; *area adds up their areas from their data. */
static int32_t intact(const Shapes_Shape *s, const KRT_TD *square, int32_t *area) {
  int32_t n = 0;
  char text[28];
  *area = 0;
  for (; s != NULL; s = s->next, n++) {
    if (type_of(s)->magic != KRT_TD_MAGIC || s->label == NULL || s->label->serial != s->id)
      return -1;
    snprintf(text, sizeof text, "label %d", (int)s->id);
    if (strcmp(s->label->text, text) != 0) return -1;
    if (is(s, square) != (s->id % 3 == 0)) return -1;
    if (s->id % 3 == 0) {
      const Shapes_Square *q = (const Shapes_Square *)s;
      if (q->side != Shapes_SIDE_OF(s->id) || q->note == NULL || q->note->serial != -s->id)
        return -1;
      *area += q->side * q->side;
    }
  }
  return n;
}

/* Addresses of the shapes and their labels, to tell whether a compaction
 * moved any. They are numbers here, not roots: kept complemented, so that
 * the checked mode's scan of the data does not take them for pointers. */
static uint32_t places[2 * Shapes_COUNT];

static int moved(int record) {
  int i = 0, changed = 0;
  for (const Shapes_Shape *s = Host_kept; s != NULL && i < 2 * Shapes_COUNT; s = s->next) {
    const uint32_t here[2] = {~(uint32_t)s, ~(uint32_t)s->label};
    for (int k = 0; k < 2; k++, i++) {
      if (!record && places[i] != here[k]) changed = 1;
      places[i] = here[k];
    }
  }
  return changed;
}

static void collect(const char *what, KRT_BOOLEAN defrag, const KRT_TD *square) {
  int32_t area;
  moved(1);
  xrMM_DoDefrag = defrag;
  KRT_COLLECTOR_PROC();
  const int32_t n = intact(Host_kept, square, &area);
  printf("%s: %d shapes intact, area %d%s\n", what, (int)n, (int)area,
         !defrag ? "" : moved(0) ? ", objects moved" : ", nothing moved");
}

/* The exact guard of a square against Shape, in a protected block. */
static int32_t exact_guard(void *p, KRT_TD *T) {
  KRT_XHandler h;
  volatile int32_t number = -1;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    KRT_GUARDPE_F(p, T);
    KRT_XOFF();
  } else {
    number = h.source->number;
  }
  KRT_XREMOVE();
  return number;
}

static void *look_up(void *component, const char *name) {
  void *p = dlsym(component, name);
  if (p == NULL) {
    printf("no %s\n", name);
    exit(1);
  }
  return p;
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  KRT_MODULE(&Host_desc);
  xrMM_GCAUTO = 0;

  /* The component lies beside the program. */
  char path[4096];
  const char *slash = strrchr(argv[0], '/');
  snprintf(path, sizeof path, "%.*sShapes.so", slash != NULL ? (int)(slash + 1 - argv[0]) : 0, argv[0]);
  void *component = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (component == NULL) {
    printf("dlopen: %s\n", dlerror());
    return 1;
  }
  void (*Shapes_BEGIN)(void) = (void (*)(void))look_up(component, "Shapes_BEGIN");
  void (*Shapes_Unload)(void) = (void (*)(void))look_up(component, "Shapes_Unload");
  Shapes_Shape **Shapes_list = (Shapes_Shape **)look_up(component, "Shapes_list");
  Shapes_BEGIN();
  Host_kept = *Shapes_list;

  /* The registered copy of the module, and what its types name. */
  KRT_ModuleDesc *md = KRT_MODULES;
  KRT_TD *label = md->types, *shape = label->next, *square = shape->next;
  printf("registered %s: %s %s %s\n", md->name, label->name, shape->name, square->name);
  const int linked = label->actual == label && shape->actual == shape &&
                     square->actual == square && square->base[0] == shape &&
                     square->base[1] == square && square->offsets[0] == KRT_TAG_REC &&
                     square->offsets[1] == (uint32_t)shape && type_of(Host_kept->label) == label;
  printf("the copies name copies: %s\n", linked ? "yes" : "no");

  collect("collected", 0, square);
  collect("defragmented", 1, square);
  int32_t area = 0, sides = 0;
  for (Shapes_Shape *s = Host_kept; s != NULL; s = s->next) {
    area += ((Shapes_AreaProc)type_of(s)->methods[Shapes_AREA])(s);
    if (is(s, square)) sides += ((Shapes_SideProc)type_of(s)->methods[Shapes_SIDE])((Shapes_Square *)s);
  }
  printf("methods: area %d, sides %d\n", (int)area, (int)sides);

  /* Keep one square, cut the component loose and unload it. */
  for (Shapes_Shape *s = Host_kept; s != NULL && Host_square == NULL; s = s->next)
    if (is(s, square)) Host_square = (Shapes_Square *)s;
  Shapes_Unload();
  if (dlclose(component) != 0 || dlopen(path, RTLD_NOW | RTLD_NOLOAD) != NULL) {
    printf("still loaded\n");
    return 1;
  }
  printf("unloaded\n");

  /* The copies outlive the component. */
  KRT_TD *t = type_of(Host_square);
  printf("%s: size %u, level %d, name \"%s\", %d methods, base size %u, module \"%s\", magic %s\n",
         t == square ? "square" : "?", (unsigned)t->size, (int)t->level, t->name,
         (int)t->method_count, (unsigned)t->base[0]->size, t->module->name,
         t->magic == KRT_TD_MAGIC && t->base[0]->magic == KRT_TD_MAGIC ? "valid" : "invalid");
  printf("IS Shape %d, IS Square %d; a plain shape IS Square %d\n", is(Host_square, shape),
         is(Host_square, square), is(Host_kept->next, square));
  printf("guards: %s, %s; exact guard against Shape traps %d\n",
         KRT_GUARDP_F(Host_square, shape) == Host_square ? "passes" : "fails",
         KRT_GUARDPE_F(Host_square, square) == Host_square ? "passes" : "fails",
         (int)exact_guard(Host_square, shape));

  /* The component's globals are no longer roots. */
  const uint32_t objects = KRT_objects;
  collect("collected", 0, square);
  printf("released %u objects\n", (unsigned)(objects - KRT_objects));
  for (Shapes_Shape *s = Host_kept; s != NULL && s->next != NULL; s = s->next) s->next = s->next->next;
  collect("every other dropped, defragmented", 1, square);

  printf("calling a method of an unloaded type\n");
  fflush(stdout);
  ((Shapes_AreaProc)t->methods[Shapes_AREA])(&Host_square->shape);
  printf("no trap\n");
  return 0;
}
