/* A small program built with STABS debugging information; the reader's
 * tests compare what they read from it with what objdump -G prints. */
#include <stdio.h>

struct point {
  int x, y;
  const char *label;
};

extern int unit_total(const struct point *points, int count);

static struct point corners[] = {{0, 0, "origin"}, {3, 4, "far"}};
double scale = 1.5;

int a_procedure_whose_name_is_long_enough_to_be_cut_by_a_small_name_buffer(int n) {
  static int calls;
  calls++;
  return n * calls;
}

int main(int argc, char **argv) {
  (void)argv;
  long sum = unit_total(corners, 2);
  for (int i = 0; i < argc; i++) {
    sum += a_procedure_whose_name_is_long_enough_to_be_cut_by_a_small_name_buffer(i);
  }
  printf("%ld %g\n", sum, scale);
  return 0;
}
