/*
 * Turns SQL date and time texts into checked fields and back. parse() runs a Scanner through
 * read_date() and read_time(), and the constructor writes the text anew with format(), so the
 * input's spelling, such as a 'T' separator, is not kept.
 */
#include "marnel/data/value_date_time.hpp"

#include <cstdio>

namespace orvandel::model::data {

namespace {

// A cursor over a text it does not own. A failed number() may already have moved past some digits,
// so callers give up on the whole text instead of trying another reading.
class Scanner {
public:
  explicit Scanner(std::string_view text) : m_text(text) {}

  // Reads between min and max digits.
  bool number(int& value, int min, int max) {
    int count = 0;
    value = 0;
    while (m_position < m_text.size() && count < max && m_text[m_position] >= '0' && m_text[m_position] <= '9') {
      value = value * 10 + (m_text[m_position++] - '0');
      ++count;
    }
    return count >= min;
  }
  bool accept(char c) {
    if (m_position < m_text.size() && m_text[m_position] == c) {
      ++m_position;
      return true;
    }
    return false;
  }
  bool at_end() const { return m_position == m_text.size(); }

private:
  std::string_view m_text;
  std::size_t m_position = 0;
};

// Only upper limits are checked, so a zero month or day passes; to_date_time() deals with those.
bool read_date(Scanner& s, ValueDateTime::Fields& f) {
  return s.number(f.year, 4, 4) && s.accept('-') && s.number(f.month, 2, 2) && s.accept('-') && s.number(f.day, 2, 2) &&
         f.month <= 12 && f.day <= 31;
}

// The hour may have one digit: "7:05:09" is read and later written as "07:05:09".
bool read_time(Scanner& s, ValueDateTime::Fields& f, int max_hour_digits, int max_hour) {
  if (!s.number(f.hour, 1, max_hour_digits) || !s.accept(':') || !s.number(f.minute, 2, 2) || !s.accept(':') ||
      !s.number(f.second, 2, 2))
    return false;
  if (f.hour > max_hour || f.minute > 59 || f.second > 59) return false;
  if (s.accept('.')) {
    int fraction = 0;
    Scanner copy = s;
    int digits = 0;
    // Takes at most six digits; a seventh stays unread and fails the at_end() test in parse().
    while (digits < 6 && copy.number(fraction, 1, 1)) {
      f.microsecond = f.microsecond * 10 + fraction;
      ++digits;
      s = copy;
    }
    if (digits == 0) return false;
    f.fraction_digits = digits;
    // Scales to microseconds: ".25" leaves 25 after two digits, and four more steps make 250000.
    for (int i = digits; i < 6; ++i) f.microsecond *= 10;
  }
  return true;
}

std::string format(const ValueDateTime::Fields& f, DataType type) {
  char buffer[64];
  int n = 0;
  if (type == DataType::TIME) {
    n = std::snprintf(buffer, sizeof buffer, "%s%02d:%02d:%02d", f.negative ? "-" : "", f.hour, f.minute, f.second);
  } else if (type == DataType::DATE) {
    n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", f.year, f.month, f.day);
  } else {
    n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                      f.second);
  }
  std::string text(buffer, static_cast<std::size_t>(n));
  if (type != DataType::DATE && f.fraction_digits > 0) {
    // Writes all six digits and keeps the first fraction_digits: 500000 with 2 gives ".50", so
    // trailing zeros survive.
    std::snprintf(buffer, sizeof buffer, "%06d", f.microsecond);
    text += '.';
    text.append(buffer, static_cast<std::size_t>(f.fraction_digits));
  }
  return text;
}

}  // namespace

ValueDateTime::ValueDateTime(const Fields& fields, DataType type)
    : ValueObject(type), m_fields(fields), m_text(format(fields, type)) {}

std::shared_ptr<ValueDateTime> ValueDateTime::parse(std::string_view text, DataType type) {
  Fields fields;
  Scanner s(text);
  bool ok = false;
  switch (type) {
    case DataType::DATE: ok = read_date(s, fields); break;
    case DataType::TIME:
      // The sign is kept apart from the hour, as "-00:30:00" has an hour of 0 that could not carry
      // it.
      fields.negative = s.accept('-');
      ok = read_time(s, fields, 3, 838);
      break;
    case DataType::DATETIME:
    case DataType::TIMESTAMP:
      ok = read_date(s, fields);
      // The time is optional, but once a separator is taken a full time must follow.
      if (ok && (s.accept(' ') || s.accept('T'))) ok = read_time(s, fields, 2, 23);
      break;
    default: return nullptr;
  }
  if (!ok || !s.at_end()) return nullptr;
  return std::make_shared<ValueDateTime>(fields, type);
}

std::shared_ptr<ValueDateTime> ValueDateTime::create(const Glib::DateTime& value, DataType type) {
  Fields fields;
  fields.year = value.get_year();
  fields.month = value.get_month();
  fields.day = value.get_day_of_month();
  fields.hour = value.get_hour();
  fields.minute = value.get_minute();
  fields.second = value.get_second();
  fields.microsecond = value.get_microsecond();
  // Either all six digits or none, since the source does not tell how many were meant.
  fields.fraction_digits = fields.microsecond ? 6 : 0;
  return std::make_shared<ValueDateTime>(fields, type);
}

Glib::DateTime ValueDateTime::to_date_time() const {
  // A time alone or a date with a zero part is no calendar moment, so an empty DateTime is
  // returned.
  if (get_data_type() == DataType::TIME || m_fields.month == 0 || m_fields.day == 0) return {};
  // The fields are taken as local time; 5 seconds and 250000 microseconds become 5.25.
  return Glib::DateTime::create_local(m_fields.year, m_fields.month, m_fields.day, m_fields.hour, m_fields.minute,
                                      m_fields.second + m_fields.microsecond / 1e6);
}

ValuePtr ValueDateTime::clone() const { return std::make_shared<ValueDateTime>(m_fields, get_data_type()); }

}  // namespace orvandel::model::data
