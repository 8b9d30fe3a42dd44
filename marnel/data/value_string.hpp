#pragma once

#include <string>

#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

// A text, also of the text-like codes (enumerations, sets, JSON, long texts).
class ValueString : public ValueObject {
public:
  explicit ValueString(std::string text = {}, DataType type = DataType::STRING);
  static std::shared_ptr<ValueString> create(std::string text = {}, DataType type = DataType::STRING);

  const std::string& get_itsvalue() const { return m_text; }
  void set_itsvalue(std::string text);

  // Replaces the text with a file's whole content / writes the text to a file (replacing it).
  // Both throw Glib::FileError.
  void load(const std::string& filename);
  void save(const std::string& filename) const;

  std::string to_string() const override { return m_text; }
  std::string_view get_stored() const override { return m_text; }
  ValuePtr clone() const override;

private:
  std::string m_text;
};

}  // namespace orvandel::model::data
