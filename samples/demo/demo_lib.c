/* The library modules, called as a program that imports them would: a
 * table of MathR and MathCL values, lines formatted with FormStr, numbers
 * scanned in three notations, strings edited with O2Strings and file names
 * split with xrFName. */
#include <stdio.h>
#include <string.h>

#include "krt_lib.h"
#include "krt_rts.h"

/* A protected call of MathR_sqrt that reports the exception it raises. */
static void demo_lib_refused(float x) {
  /* If MathR_sqrt raises, _setjmp returns a second time with a nonzero value. The number and
     message of the exception are then read from h.source. */
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    printf("  sqrt(%g) = %g\n", x, MathR_sqrt(x));
    KRT_XOFF();
  } else {
    printf("  sqrt(%g) refused: exception %d, \"%s\"\n", x, (int)h.source->number, h.source->message);
  }
  KRT_XREMOVE();
}

void demo_lib(void) {
  /* Each library module is initialised here, before its first use. */
  MathR_BEGIN();
  MathCL_BEGIN();
  FormStr_BEGIN();
  O2Strings_BEGIN();
  xrFName_BEGIN();
  printf("9. Library modules\n");

  printf("  %-6s %12s %12s %12s %12s\n", "x", "sqrt", "ln", "arcsinh", "round");
  static const float xs[] = {0.5f, 2.0f, 10.0f, 1e30f};
  for (unsigned k = 0; k < sizeof xs / sizeof xs[0]; k++)
    printf("  %-6g %12.7g %12.7g %12.7g %12.7g\n", xs[k], MathR_sqrt(xs[k]), MathR_ln(xs[k]),
           MathR_arcsinh(xs[k]), MathR_round(xs[k]));
  demo_lib_refused(-1.0f);
  const KRT_LONGCOMPLEX z = {1.0, 2.0};
  /* The four results and the names array are parallel: index k of one belongs to index k of the
     other. */
  const KRT_LONGCOMPLEX results[] = {MathCL_sqrt(z), MathCL_exp(z), MathCL_ln(z), MathCL_arctan(z)};
  static const char *const names[] = {"sqrt", "exp", "ln", "arctan"};
  for (unsigned k = 0; k < 4; k++)
    printf("  %-6s(1+2i) = %.6f %+.6fi\n", names[k], results[k].re, results[k].im);

  /* FormStr: the argument list is a packed record of the values. */
  char line[40];
  /* The record is packed so that no padding sits between the values. FormStr reads them in the
     order of the format's conversions: an integer, a string pointer, then a double. */
  struct {
    int32_t count;
    const char *what;
    double price;
  } __attribute__((packed)) args = {3, "apples", 1.25};
  static const char format[] = "%d %s at %.2f each";
  /* Sizes come from sizeof, so each one counts the string's terminating zero. */
  FormStr_print(line, sizeof line, format, sizeof format, &args, sizeof args);
  printf("  print:  \"%s\"\n", line);
  static const char more[] = ", %5.1f%% off";
  double off = 12.5;
  /* Appends to the text already in line rather than replacing it. In the format, %% stands for a
     literal percent sign. */
  FormStr_append(line, sizeof line, more, sizeof more, &off, sizeof off);
  printf("  append: \"%s\"\n", line);
  char small[12];
  /* The same record goes into a buffer of 12 characters, while "3 apples at 1.25 each" needs 21. */
  FormStr_print(small, sizeof small, format, sizeof format, &args, sizeof args);
  printf("  into 12 characters: \"%s\"\n", small);

  /* The string holds decimal, hexadecimal with an H suffix, and octal with a B suffix, then 12AB.
     Each call moves pos on, and the loop stops at the first failed scan. */
  static const char numbers[] = "  1234 -0FFH 777B 12AB";
  uint32_t pos = 0;
  for (int k = 0; k < 4; k++) {
    int32_t n = 0;
    KRT_BOOLEAN done;
    const uint32_t from = pos;
    FormStr_iscan(&n, numbers, sizeof numbers, &pos, &done);
    printf("  iscan from %2u: %-5s number %d, position %u\n", (unsigned)from, done ? "TRUE" : "FALSE",
           (int)n, (unsigned)pos);
    if (!done) break;
  }

  char s[12] = "abcd";
  /* The lengths passed count the terminating zero: "XY" is 3, "-tail-end" is 10 and "AI" is 3. All
     edits happen inside the 12 bytes of s. */
  O2Strings_Insert("XY", 3, 2, s, sizeof s);
  printf("  Insert XY at 2: %s", s);
  O2Strings_Append("-tail-end", 10, s, sizeof s);
  printf(", Append: %s", s);
  O2Strings_Delete(s, sizeof s, 1, 3);
  printf(", Delete 3 at 1: %s", s);
  O2Strings_Cap(s, sizeof s);
  printf(", Cap: %s, Pos of AI: %d\n", s, O2Strings_Pos("AI", 3, s, sizeof s, 0));

  /* Cases for the splitter: a path with several dots, a bare name, a name that starts with a dot,
     and a name that ends in a slash. */
  static const char *const files[] = {"/usr/lib/libm.so.6", "notes.txt", ".profile", "dir/"};
  for (unsigned k = 0; k < 4; k++) {
    char dir[16], base[16], ext[16];
    xrFName_KRT_SplitFileName(files[k], (uint32_t)strlen(files[k]) + 1, dir, sizeof dir, base, sizeof base,
                              ext, sizeof ext);
    printf("  %-20s dir \"%s\" base \"%s\" ext \"%s\"\n", files[k], dir, base, ext);
  }
}
