/*
 * Gives a table box its columns from the MetaTable it holds, and carries that object to and from
 * the "table" member of the node's JSON. Loading has two parts: read_meta needs no Table and can
 * run beforehand, and load_ahead takes its result or, when given none, calls it itself.
 */
#include "interface/model/table.hpp"

#include "interface/model/json_member.hpp"
#include "interface/model/meta_json.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::model {

namespace meta = ::orvandel::model::meta;
using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;

const ClassInfo& Table::class_info() {
  static const ClassInfo info =
      ClassBuilder<Table, Entity>("OrvandelInterfaceModelTable").property("meta", &Table::get_meta).build();
  return info;
}

Table::Table() : m_meta(meta::MetaTable::create()) { set_kind(NodeKind::TABLE); }

// A null meta falls back to the column list of Entity, so callers get a list either way.
const Entity::Columns& Table::get_columns() const { return m_meta ? m_meta->get_columns() : Entity::get_columns(); }

// Adds at the end without comparing names, so a repeated name gives a second column.
void Table::append_column(const std::string& name, const std::string& type, bool is_primary_key, bool is_selected) {
  if (!m_meta) return;
  auto column = meta::MetaColumn::create();
  column->set_name(name);
  column->set_raw_type(type);
  column->set_is_primary_key(is_primary_key);
  column->set_is_selected(is_selected);
  m_meta->get_columns().push_back(column);
}

void Table::delete_column(const std::string& name) { g_return_if_fail(!name.empty()); }

void Table::save(JsonBuilder* builder) { save_with_meta(builder, "table", m_meta.get()); }

void Table::load(ContentValue object) { load_ahead(object, nullptr); }

void Table::load_ahead(ContentValue object, const std::shared_ptr<meta::MetaObject>& ahead) {
  ContentValue table;
  // A failed load keeps the meta the box already had.
  if (!load_with_meta(object, "table", table)) {
    vossa::foundation::LoggingService::warning(nullptr, "%s table node not exist", get_name().c_str());
    return;
  }
  // An empty `table` gives a null meta, and so does an object of another class, because the cast
  // fails.
  set_meta(table ? std::dynamic_pointer_cast<meta::MetaTable>(ahead ? ahead : read_meta(object)) : nullptr);
}

std::shared_ptr<meta::MetaObject> Table::read_meta(ContentValue object) {
  ContentValue table = json_member::get_object(object, "table");
  return table ? MetaJson::read(table, meta::MetaTable::class_info()) : nullptr;
}

}  // namespace orvandel::interface::model
