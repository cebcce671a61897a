/*
 * Turns a wall-clock reading into fixed-width texts, and a time text into minutes.
 */
#include "door/call/clock_text.hpp"
#include "text/decimal.hpp"

#include "disk/text_file.hpp"

#include <cstdio>

namespace qpool::door {

namespace {
std::string two_digit_fields(int a, int b, int c, char sep) {
  char text[16];
  // The remainders keep fields from 0 up at two digits, 8 characters in all with the separators.
  std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", a % 100, sep, b % 100, sep, c % 100);
  return text;
}

}  // namespace

std::string read_clock_text(const pc::WallTime& now) {
  return two_digit_fields(now.hour, now.minute, now.second, ':');
}

std::string read_date_text(const pc::WallTime& now) {
  // 1994 gives 94; 2005 gives 5, printed as 05.
  const int year = now.year < 2000 ? now.year - 1900 : now.year - 2000;
  return two_digit_fields(now.month, now.day, year, '/');
}

int hhmm_to_minutes(std::string_view text) {
  const std::string_view hours = text.substr(0, 2);
  // The third character is skipped unread: 13:45:10 gives 13 * 60 + 45 = 825.
  const std::string_view minutes = text.size() > 3 ? text.substr(3, 2) : std::string_view();
  return text::leading_decimal(hours) * 60 + text::leading_decimal(minutes);
}

}  // namespace qpool::door
