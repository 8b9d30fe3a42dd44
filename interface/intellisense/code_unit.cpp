/*
 * Creates and copies snippet objects. Copying goes field by field through assign, which clone runs
 * on a freshly created object, so a field added to the class must be added there as well.
 */
#include "interface/intellisense/code_unit.hpp"

namespace orvandel::interface::intellisense {

CodeUnit::CodeUnit() : Glib::ObjectBase("OrvandelCodeUnit") {}

Glib::RefPtr<CodeUnit> CodeUnit::create() { return Glib::make_refptr_for_instance(new CodeUnit()); }

Glib::RefPtr<CodeUnit> CodeUnit::clone() const {
  auto copy = create();
  copy->assign(*this);
  return copy;
}

void CodeUnit::assign(const CodeUnit& other) {
  m_trigger = other.m_trigger;
  m_database = other.m_database;
  m_category = other.m_category;
  m_description = other.m_description;
  m_text = other.m_text;
  m_placeholders = other.m_placeholders;
}

}  // namespace orvandel::interface::intellisense
