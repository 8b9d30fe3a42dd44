#pragma once

#include <cstdint>

#include <glibmm/datetime.h>

#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

// A date (19), time (20), date-time (21) or timestamp (22), kept as its fields and its text. Zero
// dates and parts ("0000-00-00") and times beyond a day ("-838:59:59") are kept as they are.
class ValueDateTime : public ValueObject {
public:
  struct Fields {
    int year = 0, month = 0, day = 0;
    bool negative = false;  // times only
    int hour = 0, minute = 0, second = 0;
    int microsecond = 0;
    int fraction_digits = 0;  // digits written after the seconds, 0 to 6
  };

  ValueDateTime(const Fields& fields, DataType type);
  // The value of a text of the type's form (see value_object.hpp); null when it is not one. A date-time
  // also reads a date alone (midnight) and a "T" between date and time.
  static std::shared_ptr<ValueDateTime> parse(std::string_view text, DataType type);
  // A date-time in its own zone; microseconds are kept.
  static std::shared_ptr<ValueDateTime> create(const Glib::DateTime& value, DataType type = DataType::DATETIME);

  const Fields& get_fields() const { return m_fields; }
  // The local date-time of a date, date-time or timestamp; an empty DateTime for a time, a zero date
  // or a date the calendar does not have.
  Glib::DateTime to_date_time() const;

  std::string to_string() const override { return m_text; }
  std::string_view get_stored() const override { return m_text; }
  ValuePtr clone() const override;

private:
  Fields m_fields;
  std::string m_text;
};

}  // namespace orvandel::model::data
