/* Second compilation unit of the sample: its names live in strings of their
 * own, found through the unit's string base. */
struct point {
  int x, y;
  const char *label;
};

unsigned char unit_flags[4];

int unit_total(const struct point *points, int count) {
  int total = 0;
  for (int i = 0; i < count; i++) {
    total += points[i].x + points[i].y;
    unit_flags[i & 3] = 1;
  }
  return total;
}
