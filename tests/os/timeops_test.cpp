// Date arithmetic (xosTimeOps) against an independent calendar: day counts
// from the civil date by the era method, in 64 bits, and its inverse. The
// library's results wrap modulo 2^32 where they leave the 32-bit range;
// the oracle's are reduced the same way.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>

#include "krt_os.h"

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (eras of 400 years
// starting in March).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so every era starts in March and the
  // leap day falls at the end of the year; for example 2000-02-29 becomes year 1999.
  y -= m <= 2;
  // Rounds toward minus infinity for negative years: y = -1 gives (-400) / 400 = -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Counts the day of the year from March 1: March gives 0, April (153 + 2) / 5 = 31, and January,
  // shifted to mp = 10, gives (1530 + 2) / 5 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Checked for 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080; 4 * 146097 + 135080 =
  // 719468, which gives day 0.
  return era * 146097 + int64_t(doe) - 719468;
}

struct Civil {
  int64_t y;
  unsigned m, d;
};

Civil civil_from_days(int64_t z) {
  z += 719468;
  // The era is found with floor division, so days before 0000-03-01 fall in era -1 or earlier.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Removes the leap days, each fourth year's, added back at each century, and the era's last day,
  // so that dividing by 365 gives the year of the era, from 0 to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // A month of January or February belongs to the civil year after the March-based year.
  return {int64_t(yoe) + era * 400 + (m <= 2), m, d};
}

// The offset from 1970-01-01 to 0001-01-01 (negative); subtracting it and adding 1 numbers
// 0001-01-01 as day 1, the same as KRT_TimeDayNum(1, 1, 1).
const int64_t DAY_ONE = days_from_civil(1, 1, 1);

int64_t oracle_day_number(int64_t y, unsigned m, unsigned d) { return days_from_civil(y, m, d) - DAY_ONE + 1; }

unsigned month_length(int64_t y, unsigned m) {
  static const unsigned len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The Gregorian rule: 2000 is a leap year, 1900 is not.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : len[m - 1];
}

KRT_DateTime dt(uint32_t y, uint32_t mo, uint32_t d, uint32_t h = 0, uint32_t mi = 0, uint32_t s = 0,
                uint32_t fr = 0, int32_t zone = 0, KRT_BOOLEAN flag = 0) {
  KRT_DateTime t;
  // The whole record is zeroed before the fields are set, so every byte has a defined value.
  memset(&t, 0, sizeof t);
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  t.fractions = fr;
  t.zone = zone;
  t.summerTimeFlag = flag;
  return t;
}

std::string show(const KRT_DateTime &t) {
  char b[96];
  // Every field is printed, fractions, zone and flag included, so string comparison checks all of
  // them and a mismatch shows the whole record.
  snprintf(b, sizeof b, "%u-%u-%u %u:%u:%u .%u z%d f%d", t.year, t.month, t.day, t.hour, t.minute,
           t.second, t.fractions, t.zone, t.summerTimeFlag);
  return b;
}

// A random valid record: years mostly of the usual range, some far beyond.
KRT_DateTime random_valid(std::mt19937 &rng, uint32_t max_year) {
  std::uniform_int_distribution<uint32_t> any;
  uint32_t y;
  switch (any(rng) % 4) {
    case 0: y = 1 + any(rng) % 9999; break;
    case 1: y = 1 + any(rng) % 2100; break;
    case 2: y = 1 + any(rng) % max_year; break;
    // Years next to the 400-year and century boundaries, where the leap rule changes: for example
    // 400 * 3 + 100 + 1 = 1301.
    default: y = 400 * (1 + any(rng) % 8) + any(rng) % 3 * 100 + any(rng) % 2; break;  // cycle edges
  }
  const uint32_t m = 1 + any(rng) % 12;
  // The day is drawn within the month's real length, so the record is always valid.
  const uint32_t d = 1 + any(rng) % month_length(y, m);
  // Time of day, fractions below one million and a zone from -720 to 719 minutes, all of which the
  // additions must carry.
  return dt(y, m, d, any(rng) % 24, any(rng) % 60, any(rng) % 60, any(rng) % 1000000,
            int32_t(any(rng) % 1440) - 720, KRT_BOOLEAN(any(rng) % 2));
}

// Computed in 64 bits so that adding a large count of seconds to it cannot overflow.
int64_t seconds_of_day(const KRT_DateTime &t) { return 3600 * t.hour + 60 * t.minute + t.second; }

}  // namespace

TEST(DayNumber, FixedCases) {
  // Year 1 has 365 days, years 1 to 4 together 1461 with the leap day of year 4, and one full
  // 400-year era 146097, so 401-01-01 is day 146098.
  EXPECT_EQ(KRT_TimeDayNum(1, 1, 1), 1u);
  EXPECT_EQ(KRT_TimeDayNum(1, 12, 31), 365u);
  EXPECT_EQ(KRT_TimeDayNum(4, 12, 31), 1461u);
  EXPECT_EQ(KRT_TimeDayNum(5, 1, 1), 1462u);
  EXPECT_EQ(KRT_TimeDayNum(401, 1, 1), 146098u);
  EXPECT_NE(KRT_TimeDayNum(2000, 2, 29), 0u);
  // Invalid records give 0: year, month or day of 0, a month above 12, a day beyond its month, 29
  // February in 1900 or 2001, and all-ones fields.
  const uint32_t invalid[][3] = {{1900, 2, 29}, {2001, 2, 29}, {2001, 4, 31}, {0, 1, 1}, {2001, 0, 1},
                                 {2001, 13, 1}, {2001, 1, 0},  {2001, 1, 32}, {2001, 6, 31},
                                 {2001, 9, 31}, {2001, 11, 31}, {2000, 2, 30}, {0xFFFFFFFF, 0xFFFFFFFF, 1}};
  for (const auto &c : invalid) EXPECT_EQ(KRT_TimeDayNum(c[0], c[1], c[2]), 0u) << c[0] << "-" << c[1] << "-" << c[2];
}

TEST(DayNumber, EveryDayOfTheFirstCyclesAndRandomFarYears) {
  for (int64_t n = 1; n <= 3 * 146097; n++) {
    // Turns day number n back into a date with the oracle, so every day of the first three eras is
    // checked in order.
    const Civil c = civil_from_days(n - 1 + DAY_ONE);
    ASSERT_EQ(KRT_TimeDayNum(uint32_t(c.y), c.m, c.d), uint32_t(n)) << c.y << "-" << c.m << "-" << c.d;
  }
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<uint32_t> any;
  for (int i = 0; i < 200000; i++) {
    // Half the years go up to 0xFFFFFFFE, where day numbers exceed 32 bits; casting the oracle to
    // uint32_t reduces it in the same way.
    const uint32_t y = i % 2 ? 1 + any(rng) % 9999 : 1 + any(rng) % 0xFFFFFFFEu;
    const uint32_t m = 1 + any(rng) % 12, d = 1 + any(rng) % month_length(y, m);
    ASSERT_EQ(KRT_TimeDayNum(y, m, d), uint32_t(oracle_day_number(y, m, d))) << y << "-" << m << "-" << d;
  }
}

TEST(DateArithmetic, FixedAdditions) {
  KRT_DateTime r;
  struct Case {
    KRT_DateTime from;
    uint32_t days;
    KRT_DateTime to;
  };
  // The cases cross a year end, a leap day, the non-leap 1900, a full era of 146097 days and a
  // zero addition; 365 days from a leap day lands on February 28.
  const Case cases[] = {
      {dt(1999, 12, 31), 1, dt(2000, 1, 1)},   {dt(2000, 2, 28), 1, dt(2000, 2, 29)},
      {dt(1900, 2, 28), 1, dt(1900, 3, 1)},    {dt(2024, 2, 29), 365, dt(2025, 2, 28)},
      {dt(2000, 1, 1), 146097, dt(2400, 1, 1)}, {dt(400, 12, 31), 1, dt(401, 1, 1)},
      {dt(399, 12, 31), 366, dt(400, 12, 31)},  {dt(2000, 1, 1), 0, dt(2000, 1, 1)},
  };
  for (const Case &c : cases) {
    KRT_TimeDayAdd(c.from, c.days, &r);
    EXPECT_EQ(show(r), show(c.to)) << show(c.from) << " + " << c.days;
  }
  const KRT_DateTime late = dt(2000, 12, 31, 23, 59, 59, 123, -60, 1);
  // One second past 23:59:59 on the last day of the year rolls over into the next year, and
  // fractions, zone and flag are carried unchanged.
  KRT_TimeSecAdd(late, 1, &r);
  EXPECT_EQ(show(r), show(dt(2001, 1, 1, 0, 0, 0, 123, -60, 1)));
  KRT_TimeDayAdd(late, 1, &r);
  EXPECT_EQ(show(r), show(dt(2001, 1, 1, 23, 59, 59, 123, -60, 1)));
}

TEST(DateArithmetic, FixedIntervalsAndComparisons) {
  // The interval is the count of days from the second record to the first: from 2000-02-28 to
  // 03-01 in a leap year is 2.
  EXPECT_EQ(KRT_TimeDayInt(dt(2000, 3, 1, 0, 0), dt(2000, 2, 28, 23, 59)), 2u);
  EXPECT_EQ(KRT_TimeDayInt(dt(2000, 3, 1, 0, 0), dt(2000, 2, 29, 23, 59)), 1u) << "time of day plays no part";
  // From 23:59:59 on February 28 to midnight on March 1 is one leap day and one second, 86401.
  EXPECT_EQ(KRT_TimeSecInt(dt(2000, 3, 1, 0, 0, 0), dt(2000, 2, 28, 23, 59, 59)), 86401u);
  const KRT_DateTime a = dt(2000, 1, 1, 12, 0, 0, 5);
  EXPECT_EQ(KRT_TimeDayInt(a, a), 0u);
  EXPECT_EQ(KRT_TimeSecInt(a, a), 0u);
  // When the first record is the earlier one, both intervals give 0 rather than a negative or
  // wrapped count.
  EXPECT_EQ(KRT_TimeDayInt(dt(1999, 1, 1), dt(2000, 1, 1)), 0u) << "a earlier";
  EXPECT_EQ(KRT_TimeSecInt(dt(1999, 1, 1), dt(2000, 1, 1)), 0u);
  EXPECT_GT(KRT_TimeCompare(dt(2000, 1, 1, 0, 0, 0, 2), dt(2000, 1, 1, 0, 0, 0, 1)), 0);
  EXPECT_EQ(KRT_TimeCompare(dt(2000, 1, 1, 0, 0, 0, 1, 60, 1), dt(2000, 1, 1, 0, 0, 0, 1, -120, 0)), 0)
      << "zone and flag play no part";
  EXPECT_EQ(KRT_TimeCompare(dt(2010, 5, 1), dt(2000, 9, 1)), 10) << "the first difference, not its sign";
  EXPECT_EQ(KRT_TimeCompare(dt(2000, 5, 1), dt(2000, 9, 1)), -4);
  EXPECT_EQ(KRT_TimeSecInt(dt(2000, 1, 1, 0, 0, 1, 0), dt(2000, 1, 1, 0, 0, 0, 999999)), 1u)
      << "fractions play no part in the interval";
  EXPECT_EQ(KRT_TimeSecInt(dt(2000, 1, 1, 0, 0, 0, 9), dt(2000, 1, 1, 0, 0, 0, 1)), 0u);
}

// Every invalid-input rule: the comparison and intervals give 0, the
// additions give 0001-01-01 00:00:00 with zero fractions, zone and flag.
TEST(DateArithmetic, InvalidRecords) {
  const KRT_DateTime ok = dt(2000, 6, 15, 12, 30, 30);
  const KRT_DateTime bad[] = {dt(0, 1, 1),          dt(2000, 0, 1),       dt(2000, 13, 1),
                              dt(2000, 1, 0),       dt(2000, 1, 32),      dt(2001, 2, 29),
                              dt(1900, 2, 29),      dt(2000, 2, 30),      dt(2000, 4, 31),
                              dt(2000, 1, 1, 24),   dt(2000, 1, 1, 0, 60), dt(2000, 1, 1, 0, 0, 60),
                              dt(2000, 1, 1, 0xFFFFFFFF), dt(2000, 0xFFFFFFFF, 1)};
  const KRT_DateTime first = dt(1, 1, 1);
  for (const KRT_DateTime &b : bad) {
    SCOPED_TRACE(show(b));
    // Fractions, zone and flag are set to nonzero values so that the additions' result shows they
    // are reset, not carried.
    KRT_DateTime carried = b;
    carried.fractions = 77;
    carried.zone = 30;
    carried.summerTimeFlag = 1;
    EXPECT_EQ(KRT_TimeCompare(carried, ok), 0);
    EXPECT_EQ(KRT_TimeCompare(ok, carried), 0);
    EXPECT_EQ(KRT_TimeDayInt(carried, ok), 0u);
    EXPECT_EQ(KRT_TimeDayInt(ok, carried), 0u);
    EXPECT_EQ(KRT_TimeSecInt(carried, ok), 0u);
    EXPECT_EQ(KRT_TimeSecInt(ok, carried), 0u);
    // r is preset to a valid record, so the check shows that the addition really writes
    // 0001-01-01.
    KRT_DateTime r = ok;
    KRT_TimeDayAdd(carried, 5, &r);
    EXPECT_EQ(show(r), show(first));
    r = ok;
    KRT_TimeSecAdd(carried, 5, &r);
    EXPECT_EQ(show(r), show(first));
  }
}

TEST(DateArithmetic, RandomisedAgainstIndependentCalendar) {
  std::mt19937 rng(1217);
  std::uniform_int_distribution<uint32_t> any;
  // The largest day count, 4294967295, is about 11.76 million years, less than the 11800000-year
  // margin, so a year plus any addition stays below 2^32.
  const uint32_t max_year = 0xFFFFFFFFu - 11800000;  // additions stay in 32 bits
  for (int i = 0; i < 100000; i++) {
    const KRT_DateTime t = random_valid(rng, max_year);
    SCOPED_TRACE(show(t));
    const int64_t n = days_from_civil(t.year, t.month, t.day);

    const uint32_t days = i % 3 == 0 ? any(rng) : any(rng) % 800000;
    KRT_DateTime r;
    KRT_TimeDayAdd(t, days, &r);
    Civil c = civil_from_days(n + days);
    // Starting from t means that the time of day, fractions, zone and flag must come through a day
    // addition unchanged.
    KRT_DateTime expected = t;
    expected.year = uint32_t(c.y);
    expected.month = c.m;
    expected.day = c.d;
    ASSERT_EQ(show(r), show(expected)) << "+" << days << " days";

    // The cap keeps the time of day plus the seconds below 2^32, because 0xFFFFFFFF - 86400 +
    // 86399 < 2^32.
    const uint32_t seconds = i % 3 == 0 ? any(rng) % (0xFFFFFFFFu - 86400) : any(rng) % 100000000;
    KRT_TimeSecAdd(t, seconds, &r);
    const int64_t total = seconds_of_day(t) + seconds;
    // Whole days carry into the date and the remainder gives the time: 23:00:00 (82800 s) plus
    // 7200 s is 90000, which is one day on at 01:00:00.
    c = civil_from_days(n + total / 86400);
    expected = t;
    expected.year = uint32_t(c.y);
    expected.month = c.m;
    expected.day = c.d;
    expected.hour = uint32_t(total % 86400 / 3600);
    expected.minute = uint32_t(total % 3600 / 60);
    expected.second = uint32_t(total % 60);
    ASSERT_EQ(show(r), show(expected)) << "+" << seconds << " seconds";

    // Intervals and comparison against a second random record, and against
    // the additions' results, whose distance is known.
    const KRT_DateTime u = random_valid(rng, i % 2 ? 9999 : max_year);
    const int64_t diff_days = days_from_civil(t.year, t.month, t.day) - days_from_civil(u.year, u.month, u.day);
    const int64_t diff_seconds = diff_days * 86400 + seconds_of_day(t) - seconds_of_day(u);
    const uint32_t ft[7] = {t.year, t.month, t.day, t.hour, t.minute, t.second, t.fractions};
    const uint32_t fu[7] = {u.year, u.month, u.day, u.hour, u.minute, u.second, u.fractions};
    int32_t first_difference = 0;
    // The first differing field, as the int32 of the unsigned difference, which is what
    // KRT_TimeCompare is expected to return, also for years far apart.
    for (int k = 0; k < 7 && first_difference == 0; k++) first_difference = int32_t(ft[k] - fu[k]);
    ASSERT_EQ(KRT_TimeCompare(t, u), first_difference) << show(u);
    const bool later = first_difference > 0;
    // Years 2^31 or more apart compare by a wrapped difference, and their
    // intervals wrap too: nothing relies on those.
    const int64_t year_gap = int64_t(t.year) - int64_t(u.year);
    if (year_gap < INT32_MAX && year_gap > -int64_t(INT32_MAX)) {
      // t counts as later exactly when it is ahead to the second, or in the same second with
      // larger fractions.
      ASSERT_EQ(later, diff_seconds > 0 || (diff_seconds == 0 && t.fractions > u.fractions)) << show(u);
      ASSERT_EQ(KRT_TimeDayInt(t, u), later ? uint32_t(diff_days) : 0u) << show(u);
      ASSERT_EQ(KRT_TimeSecInt(t, u), later ? uint32_t(diff_seconds) : 0u) << show(u);
    }
    KRT_DateTime moved;
    // The day count is kept below 5000000, so the moved record stays within 32-bit years, and the
    // day interval back to t must equal the days added.
    KRT_TimeDayAdd(t, days % 5000000, &moved);
    if (days % 5000000 != 0) {
      ASSERT_EQ(KRT_TimeDayInt(moved, t), days % 5000000);
    }
  }
}
