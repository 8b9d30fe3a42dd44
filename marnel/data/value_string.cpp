/*
 * Holds a text that can be replaced in place, from a string or from a file; both ways go through
 * set_itsvalue(), so each raises the revision.
 */
#include "marnel/data/value_string.hpp"
#include "marnel/core/regular_file.hpp"

#include <glibmm/fileutils.h>

namespace orvandel::model::data {

ValueString::ValueString(std::string text, DataType type) : ValueObject(type), m_text(std::move(text)) {}

std::shared_ptr<ValueString> ValueString::create(std::string text, DataType type) {
  return std::make_shared<ValueString>(std::move(text), type);
}

void ValueString::set_itsvalue(std::string text) {
  m_text = std::move(text);
  changed();
}

void ValueString::load(const std::string& filename) {
  // The file is read before set_itsvalue() runs, so when reading throws, the old text and revision
  // remain.
  set_itsvalue(core::RegularFile::read(filename, core::RegularFile::LARGEST_VALUE));
}

void ValueString::save(const std::string& filename) const { Glib::file_set_contents(filename, m_text); }

ValuePtr ValueString::clone() const { return create(m_text, get_data_type()); }

}  // namespace orvandel::model::data
