#include "vossa/supports/database/save_way_back.hpp"

#include <algorithm>

#include <glibmm/error.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/transform/patcher.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/exceptions/sql_error.hpp"

namespace orvandel::vossa::supports::database {

using model::meta::DbObject;
using model::meta::MetaObject;
using model::meta::MetaTable;

namespace {

// The object under `name` as the server has it now; null when there is none. Throws when the server
// does not tell.
std::shared_ptr<MetaObject> read(contracts::database::IConnection& connection, const MetaObject& like,
                                 const std::string& name, bool deep) {
  std::shared_ptr<MetaObject> now;
  if (like.character() == DbObject::TABLE)
    now = MetaTable::create_with_names(like.get_database(), like.get_schema(), name);
  else now = model::meta::MetaView::create_with_names(like.get_database(), like.get_schema(), name);
  try {
    connection.adapter()->fill_meta_object(*now, deep, true);
  } catch (const Glib::Error& error) {
    // Not there is an answer; a read that fails (a lost connection) leaves the state unknown.
    if (error.domain() == exceptions::SqlError::quark() &&
        error.code() == static_cast<int>(exceptions::SqlError::Code::NOT_FOUND))
      return nullptr;
    throw;
  }
  auto* table = dynamic_cast<MetaTable*>(now.get());
  if (table && table->get_columns().empty()) return nullptr;
  return now;
}

// The server puts a key it makes again after the keys it kept. From the first key the statements
// make again on, every key is made anew in the loaded order, the old one set aside under another
// name until the new one stands (a foreign key always has an index, and a key the server made for
// a foreign key is not dropped by the server behind our back once renamed).
void keep_key_order(const contracts::database::IBuildable& builder, const MetaTable& target,
                    StatementRun::Strings& statements) {
  const auto& indexes = target.get_indexes();
  const auto& diff = target.diff();
  std::size_t first = indexes.size();
  for (std::size_t i = 0; i < indexes.size() && first == indexes.size(); ++i) {
    auto found = diff.find("indexes." + indexes[i]->get_name());
    if (found != diff.end() && (found->second == model::meta::ADDED || found->second == model::meta::CHANGED))
      first = i;
  }
  if (first + 1 >= indexes.size()) return;
  const std::string table = "ALTER TABLE " + builder.quote_id_names({target.get_schema(), target.get_name()}, ".");
  for (std::size_t i = first; i < indexes.size(); ++i) {
    const std::string name = indexes[i]->get_name();
    std::size_t cut = std::min<std::size_t>(name.size(), 60);
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    const std::string aside = builder.quote_id_names({name.substr(0, cut) + "__o"}, "");
    statements.push_back(table + " RENAME INDEX " + builder.quote_id_names({name}, "") + " TO " + aside);
    auto copy = indexes[i]->clone();
    for (auto& statement : builder.create_statements(*copy, true)) statements.push_back(std::move(statement));
    statements.push_back(table + " DROP INDEX " + aside);
  }
}

}  // namespace

StatementRun::Undo way_back(const std::shared_ptr<contracts::database::IConnection>& connection,
                            const MetaObject& origin, const MetaObject& edited, bool deep) {
  std::shared_ptr<const MetaObject> before = origin.clone();
  std::shared_ptr<const MetaObject> after = edited.clone();
  StatementRun::Undo undo{{}, origin.get_name(), {}, {}};
  if (origin.character() != DbObject::TABLE && origin.character() != DbObject::VIEW) return undo;
  undo.reading = [connection, before, after, deep]() -> StatementRun::Strings {
    auto now = read(*connection, *before, after->get_name(), deep);
    if (!now && after->get_name() != before->get_name()) now = read(*connection, *before, before->get_name(), deep);
    if (!now) return {};
    auto target = before->clone();
    // A column renamed by the save is named back: the builder reads the name it has now from it.
    const auto* edited_table = dynamic_cast<const MetaTable*>(after.get());
    auto* target_table = dynamic_cast<MetaTable*>(target.get());
    auto* now_table = dynamic_cast<MetaTable*>(now.get());
    if (edited_table && target_table && now_table) {
      for (const auto& column : edited_table->get_columns()) {
        const std::string old_name = column->get_attribute_or("__name__");
        if (old_name.empty() || old_name == column->get_name()) continue;
        bool renamed = false;
        for (const auto& there : now_table->get_columns()) renamed = renamed || there->get_name() == column->get_name();
        if (!renamed) continue;
        for (const auto& back : target_table->get_columns())
          if (back->get_name() == old_name) back->set_attribute("__name__", column->get_name());
      }
    }
    if (model::transform::Patcher::create()->diff_model(*now, *target) == model::meta::IDENTICAL) return {};
    auto builder = connection->builder();
    auto statements = builder->patch_statements(*target, true);
    if (target_table) keep_key_order(*builder, *target_table, statements);
    return statements;
  };
  return undo;
}

}  // namespace orvandel::vossa::supports::database
