/* The clock past 2038: the operating-system layer reads the clock through
 * the system library's 64-bit calls, which this program answers itself
 * with the time given as argv[1] (seconds since 1970, UTC) and 123456
 * microseconds. Prints KRT_Time and the record of KRT_GetTime (in the time
 * zone of TZ). */
#include <stdio.h>
#include <stdlib.h>

#include "krt_os.h"
#include "krt_rts.h"

static long long now;

/* What time and gettimeofday are called in code built with 64-bit times. */
struct timeval64 {
  long long tv_sec, tv_usec;
};

long long __time64(long long *t) {
  if (t != NULL) *t = now;
  return now;
}

int __gettimeofday64(struct timeval64 *tv, void *zone) {
  (void)zone;
  tv->tv_sec = now;
  tv->tv_usec = 123456;
  return 0;
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  if (argc < 2) return 1;
  now = strtoll(argv[1], NULL, 10);
  KRT_DateTime t;
  KRT_GetTime(&t);
  printf("%d %04u-%02u-%02u %02u:%02u:%02u.%06u zone %d\n", KRT_Time(), t.year, t.month, t.day, t.hour,
         t.minute, t.second, t.fractions, t.zone);
  return 0;
}
