/*
 * Fills a zeroed tm by hand, leaving the weekday and day of the year at 0.
 */
#include "support/fixed_time.h"

namespace vortanelle {

std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  // Months count from 0, so 11 is December.
  t.tm_mon = 11;
  t.tm_mday = 22;
  t.tm_hour = 2;
  t.tm_min = 15;
  t.tm_sec = 9;
  return t;
}

}  // namespace vortanelle
