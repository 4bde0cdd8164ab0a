// The system clock, and calendar times broken down into KRT_DateTime
// records of local time. localtime's result lives in the system library's
// one shared buffer: two threads must not unpack at once. Times are 64-bit
// inside, so the clock and the times of files read right past 2038.
#include <stdint.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include "krt_os.h"
#include "xosTime.h"

static_assert(sizeof(time_t) == 8, "the operating-system layer is built with 64-bit times");

namespace {

constexpr uint32_t MICROSECONDS_PER_SECOND = 1000000;

// The system library counts years from 1900. Counts up to 69 are read as
// years of this century and counts from 70 to 1899 as years of the last, so
// that a 32-bit calendar time maps 1970 to 2038 to themselves and the years
// before 1970 to the year 100 later. Only wider times reach the other
// counts (years before 1900, or after 3799): they give the true year, and
// false when that is before the year 1.
bool full_year(int tm_year, uint32_t *year) {
  if (tm_year >= 0 && tm_year <= 69) *year = 2000 + uint32_t(tm_year);
  else if (tm_year >= 70 && tm_year <= 1899) *year = 1900 + uint32_t(tm_year);
  else if (int64_t(tm_year) + 1900 >= 1) *year = uint32_t(int64_t(tm_year) + 1900);
  else return false;
  return true;
}

}  // namespace

// zone and summerTimeFlag describe the time zone, not the instant: the zone
// is the standard time's, and the flag says only that the zone has a
// summer-time rule. A time that cannot be broken down gives 1970-01-01.
void krt::unpack_time(int64_t time, KRT_DateTime *unpacked) {
  const time_t t = time;
  const struct tm *local = localtime(&t);
  memset(unpacked, 0, sizeof *unpacked);
  uint32_t year = 0;
  if (local == nullptr || !full_year(local->tm_year, &year)) {
    unpacked->year = 1970;
    unpacked->month = 1;
    unpacked->day = 1;
    return;
  }
  unpacked->year = year;
  unpacked->month = uint32_t(local->tm_mon) + 1;
  unpacked->day = uint32_t(local->tm_mday);
  unpacked->hour = uint32_t(local->tm_hour);
  unpacked->minute = uint32_t(local->tm_min);
  unpacked->second = uint32_t(local->tm_sec);
  tzset();
  unpacked->zone = int32_t(timezone / 60);
  unpacked->summerTimeFlag = KRT_BOOLEAN(daylight & 0xFF);
}

extern "C" {

KRT_BOOLEAN KRT_CanGetTime(void) { return 1; }

KRT_BOOLEAN KRT_CanSetTime(void) { return 0; }

void KRT_SetTime(const KRT_DateTime *) {}

uint32_t KRT_FracsPerSec(void) { return MICROSECONDS_PER_SECOND; }

void KRT_UnpackTime(int32_t time, KRT_DateTime *unpacked) { krt::unpack_time(time, unpacked); }

// The seconds are unpacked at their full width, so the date is right also
// when the clock is past 2038.
void KRT_GetTime(KRT_DateTime *now) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  krt::unpack_time(tv.tv_sec, now);
  now->fractions = uint32_t(tv.tv_usec);
}

}  // extern "C"
