// The system clock, and calendar times broken down into KRT_DateTime
// records of local time. localtime's result lives in the system library's
// one shared buffer: two threads must not unpack at once.
#include <stdint.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include "krt_os.h"

namespace {

constexpr uint32_t MICROSECONDS_PER_SECOND = 1000000;

// The system library counts years from 1900. Small counts are read as years
// of this century, so that a 32-bit calendar time maps 1970 to 2038 to
// themselves and the years before 1970 to the year 100 later; counts from
// 1900 on are taken as full years.
uint32_t full_year(int tm_year) {
  const uint32_t y = uint32_t(tm_year);
  if (y <= 69) return 2000 + y;
  if (y <= 1899) return 1900 + y;
  return y;
}

}  // namespace

extern "C" {

KRT_BOOLEAN KRT_CanGetTime(void) { return 1; }

KRT_BOOLEAN KRT_CanSetTime(void) { return 0; }

void KRT_SetTime(const KRT_DateTime *) {}

uint32_t KRT_FracsPerSec(void) { return MICROSECONDS_PER_SECOND; }

// zone and summerTimeFlag describe the time zone, not the instant: the zone
// is the standard time's, and the flag says only that the zone has a
// summer-time rule.
void KRT_UnpackTime(int32_t time, KRT_DateTime *unpacked) {
  const time_t t = time;
  const struct tm *local = localtime(&t);
  memset(unpacked, 0, sizeof *unpacked);
  if (local == nullptr) {
    unpacked->year = 1970;
    unpacked->month = 1;
    unpacked->day = 1;
    return;
  }
  unpacked->year = full_year(local->tm_year);
  unpacked->month = uint32_t(local->tm_mon) + 1;
  unpacked->day = uint32_t(local->tm_mday);
  unpacked->hour = uint32_t(local->tm_hour);
  unpacked->minute = uint32_t(local->tm_min);
  unpacked->second = uint32_t(local->tm_sec);
  tzset();
  unpacked->zone = int32_t(timezone / 60);
  unpacked->summerTimeFlag = KRT_BOOLEAN(daylight & 0xFF);
}

void KRT_GetTime(KRT_DateTime *now) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  KRT_UnpackTime(int32_t(tv.tv_sec), now);
  now->fractions = uint32_t(tv.tv_usec);
}

}  // extern "C"
