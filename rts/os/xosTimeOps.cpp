// Date arithmetic on KRT_DateTime records: the proleptic Gregorian
// calendar from 0001-01-01 on, without time zones or leap seconds. Day
// numbers count from 1 for 0001-01-01. Additions work inside one 400-year
// cycle, so the day numbers they handle stay small; the cycles are added
// back to the year. Counts are 32-bit unsigned and wrap beyond that range.
#include "krt_os.h"
#include "krt_rts.h"
#include "krtInvariant.h"

namespace {

constexpr uint32_t DAYS_IN_400_YEARS = 146097;
constexpr uint32_t DAYS_IN_100_YEARS = 36524;  // without its fourth leap day
constexpr uint32_t DAYS_IN_4_YEARS = 1461;
constexpr uint32_t SECONDS_PER_DAY = 86400;

// Days beyond 28 per month in the months before month m of a common year.
constexpr uint32_t monthAdd[12] = {0, 3, 3, 6, 8, 11, 13, 16, 19, 21, 24, 26};
// Day of the year of the last day of month m in a common year.
constexpr uint32_t monthLast[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

const KRT_DateTime FirstDate = {1, 1, 1, 0, 0, 0, 0, 0, 0};

}  // namespace

extern "C" {
// The 30-day months {4, 6, 9, 11}, one bit per month number.
uint32_t xosTimeOps_m30days = 0xA50;
}

namespace {

bool is_leap(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool valid_day(uint32_t year, uint32_t month, uint32_t day) {
  if (day < 1 || day > 31 || month < 1 || month > 12 || year == 0) return false;
  if (KRT_IN(month, 32, xosTimeOps_m30days) && day > 30) return false;
  if (month == 2 && day > (is_leap(year) ? 29u : 28u)) return false;
  return true;
}

bool valid(const KRT_DateTime &t) {
  return valid_day(t.year, t.month, t.day) && t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

uint32_t day_of_year(uint32_t year, uint32_t month, uint32_t day) {
  uint32_t d = 28 * (month - 1) + monthAdd[month - 1] + day;
  if (month > 2 && is_leap(year)) d++;
  return d;
}

// The date must be valid.
uint32_t day_number(uint32_t year, uint32_t month, uint32_t day) {
  const uint32_t a = year - 1;
  return DAYS_IN_400_YEARS * (a / 400) + DAYS_IN_100_YEARS * ((a % 400) / 100) +
         DAYS_IN_4_YEARS * ((a % 100) / 4) + 365 * (a % 4) + day_of_year(year, month, day);
}

struct Date {
  uint32_t whole_years;  // years before the date: the year is one more
  uint32_t month, day;
};

// The inverse of day_number, for n >= 1.
Date date_of(uint32_t n) {
  Date date;
  uint32_t r = n - 1;
  date.whole_years = 400 * (r / DAYS_IN_400_YEARS);
  r %= DAYS_IN_400_YEARS;
  uint32_t h = r / DAYS_IN_100_YEARS;
  if (h > 3) h = 3;  // the last day of a 400-year cycle
  r -= DAYS_IN_100_YEARS * h;
  date.whole_years += 100 * h;
  date.whole_years += 4 * (r / DAYS_IN_4_YEARS);
  r %= DAYS_IN_4_YEARS;
  uint32_t k = r / 365;
  if (k > 3) k = 3;  // the last day of a four-year group
  r -= 365 * k;
  date.whole_years += k;

  const bool leap = is_leap(date.whole_years + 1);
  uint32_t d = r + 1;
  uint32_t i = d / 32;  // never past the right month
  if (leap && d > 31) d--;
  while (i <= 11 && d > monthLast[i]) i++;
  KRT_INVARIANT("calendar", i <= 11);  // a day of the year is in one of its months
  date.day = i > 0 ? d - monthLast[i - 1] : d;
  date.month = i + 1;
  if (leap && date.month == 2) date.day++;
  return date;
}

// t (valid) moved forward by whole days, its time of day unchanged.
KRT_DateTime add_days(const KRT_DateTime &t, uint32_t days) {
  const uint32_t cycles = (t.year - 1) / 400;
  const uint32_t y = t.year - 400 * cycles;
  const uint32_t n = days % DAYS_IN_400_YEARS + day_number(y, t.month, t.day);
  const Date date = date_of(n);
  KRT_DateTime result = t;
  result.year = date.whole_years + 1 + 400 * (cycles + days / DAYS_IN_400_YEARS);
  result.month = date.month;
  result.day = date.day;
  return result;
}

uint32_t seconds_of_day(const KRT_DateTime &t) { return 3600 * t.hour + 60 * t.minute + t.second; }

// Days from b's date to a's, both valid and a later, with b's year brought
// into the first cycle and a's by the same number of cycles.
uint32_t days_between(const KRT_DateTime &a, const KRT_DateTime &b) {
  const uint32_t k = 400 * ((b.year - 1) / 400);
  return day_number(a.year - k, a.month, a.day) - day_number(b.year - k, b.month, b.day);
}

}  // namespace

extern "C" {

uint32_t KRT_TimeDayNum(uint32_t year, uint32_t month, uint32_t day) {
  return valid_day(year, month, day) ? day_number(year, month, day) : 0;
}

// The first non-zero difference of the fields, year to fractions; zone and
// summerTimeFlag play no part.
int32_t KRT_TimeCompare(KRT_DateTime a, KRT_DateTime b) {
  if (!valid(a) || !valid(b)) return 0;
  const uint32_t fa[7] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.fractions};
  const uint32_t fb[7] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.fractions};
  for (int i = 0; i < 7; i++)
    if (fa[i] != fb[i]) return int32_t(fa[i] - fb[i]);
  return 0;
}

// The time of day plays no part: 23:59 to 00:00 the next day is one day.
uint32_t KRT_TimeDayInt(KRT_DateTime a, KRT_DateTime b) {
  if (KRT_TimeCompare(a, b) <= 0) return 0;
  return days_between(a, b);
}

uint32_t KRT_TimeSecInt(KRT_DateTime a, KRT_DateTime b) {
  if (KRT_TimeCompare(a, b) <= 0) return 0;
  return SECONDS_PER_DAY * days_between(a, b) + seconds_of_day(a) - seconds_of_day(b);
}

void KRT_TimeDayAdd(KRT_DateTime t, uint32_t days, KRT_DateTime *result) {
  *result = valid(t) ? add_days(t, days) : FirstDate;
}

void KRT_TimeSecAdd(KRT_DateTime t, uint32_t seconds, KRT_DateTime *result) {
  if (!valid(t)) {
    *result = FirstDate;
    return;
  }
  const uint32_t total = seconds + seconds_of_day(t);
  KRT_DateTime r = add_days(t, total / SECONDS_PER_DAY);
  const uint32_t s = total % SECONDS_PER_DAY;
  r.hour = s / 3600;
  r.minute = s % 3600 / 60;
  r.second = s % 60;
  *result = r;
}

}  // extern "C"
