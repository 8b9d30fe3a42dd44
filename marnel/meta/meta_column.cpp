/*
 * Describes a column's attributes in one property table and makes column objects. The table pairs
 * a name with the getter and setter of a field, so a field can be reached by its text name. Those
 * names use hyphens where the fields use underscores: primary_ordinal appears as
 * "primary-ordinal".
 */
#include "marnel/meta/meta_column.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaColumn::class_info() {
  using C = MetaColumn;
  // The list is kept by hand next to the header's declarations, so a renamed or removed field has
  // to be changed in both places. It is built on the first call, and the language makes concurrent
  // first calls wait until it is complete.
  static const ClassInfo info =
      ClassBuilder<C, MetaObject>("OrvandelModelMetaMetaColumn")
          .property("data-type", &C::get_data_type, &C::set_data_type)
          .property("raw-type", &C::get_raw_type, &C::set_raw_type)
          .property("length", &C::get_length, &C::set_length)
          .property("scale", &C::get_scale, &C::set_scale)
          .property("ordinal", &C::get_ordinal, &C::set_ordinal)
          .property("after", &C::get_after, &C::set_after)
          .property("not-null", &C::get_not_null, &C::set_not_null)
          .property("default-value", &C::get_default_value, &C::set_default_value)
          .property("auto-increment", &C::get_auto_increment, &C::set_auto_increment)
          .property("update-timestamp", &C::get_update_timestamp, &C::set_update_timestamp)
          .property("is-primary-key", &C::get_is_primary_key, &C::set_is_primary_key)
          .property("primary-ordinal", &C::get_primary_ordinal, &C::set_primary_ordinal)
          .property("primary-order", &C::get_primary_order, &C::set_primary_order)
          .property("primary-length", &C::get_primary_length, &C::set_primary_length)
          .property("is-unsigned", &C::get_is_unsigned, &C::set_is_unsigned)
          .property("is-fill-zero", &C::get_is_fill_zero, &C::set_is_fill_zero)
          .property("is-binary", &C::get_is_binary, &C::set_is_binary)
          .property("charset", &C::get_charset, &C::set_charset)
          .property("collation", &C::get_collation, &C::set_collation)
          .property("enum-values", &C::get_enum_values, &C::set_enum_values)
          .property("is-virtual", &C::get_is_virtual, &C::set_is_virtual)
          .property("is-generated-always", &C::get_is_generated_always, &C::set_is_generated_always)
          .property("virtual-type", &C::get_virtual_type, &C::set_virtual_type)
          .property("expression", &C::get_expression, &C::set_expression)
          .property("is-selected", &C::get_is_selected, &C::set_is_selected)
          .build();
  return info;
}

std::shared_ptr<MetaColumn> MetaColumn::create() { return std::make_shared<MetaColumn>(); }

// Takes no database or schema, unlike the factories that go through make_named. The type code and
// the server's type name are stored as given, without a check that they agree, so the caller must
// pass a matching pair.
std::shared_ptr<MetaColumn> MetaColumn::create_with_type(const std::string& name, int data_type,
                                                         const std::string& raw_type) {
  auto column = create();
  column->set_name(name);
  column->m_data_type = data_type;
  column->m_raw_type = raw_type;
  return column;
}

}  // namespace orvandel::model::meta
