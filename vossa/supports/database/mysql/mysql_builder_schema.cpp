// Databases and schemas.
#include <map>

#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"

namespace orvandel::vossa::supports::database::mysql {

using model::meta::MetaDatabase;
using model::meta::MetaSchema;
namespace text = builder_text;

// A database that already exists keeps its own options, because of IF NOT EXISTS, but the
// statements for its filled schemas still follow.
MySQLBuilder::Strings MySQLBuilder::create_database(MetaDatabase& database, bool raw_types) const {
  Server facts = server();
  std::string sql = "CREATE DATABASE IF NOT EXISTS " + quote_id_names({database.get_name()}, "");
  std::string charset = database.get_attribute_or("CHARACTER");
  std::string collation = database.get_attribute_or("COLLATE");
  if (text::is_word(charset)) sql += " CHARACTER SET " + charset;
  if (text::is_word(collation)) sql += " COLLATE " + collation;
  // MySQL takes this clause from 8.0.16 on. It is written only when the attribute is present, and
  // a value other than "true" gives 'N'.
  if (!facts.mariadb && facts.at_least(8, 0, 16) && database.get_attribute("ENCRYPTION"))
    sql += std::string(" ENCRYPTION '") + (database.get_attribute_or("ENCRYPTION") == "true" ? "Y" : "N") + "'";
  Strings statements = {sql};
  for (const auto& schema : database.get_schemas()) {
    if (!schema->is_filled()) continue;
    for (auto& statement : build_schema(*schema, raw_types)) statements.push_back(std::move(statement));
  }
  return statements;
}

MySQLBuilder::Strings MySQLBuilder::build_schema(MetaSchema& schema, bool raw_types) const {
  // Referenced tables are moved ahead of those that refer to them. This reorders the list of the
  // schema passed in, and it must happen before the loops below read that list.
  order_with_dependence(schema, 0);
  // A view's query names the tables of its own schema without the schema, and the server reads
  // such names in the session's database.
  Strings statements = {use_schema(schema)};
  // A foreign key to a table that comes later (on a cycle of references) is added once all the
  // tables stand.
  std::map<std::string, bool> created;  // filled tables: true once their script is written
  // Unfilled tables stay out of the map, so a key that refers to one is not held back: this script
  // would never reach a point where that table stands.
  for (const auto& table : schema.get_tables())
    if (table->is_filled()) created[table->get_name()] = false;
  Strings later;
  for (const auto& table : schema.get_tables()) {
    if (!table->is_filled()) continue;
    std::set<std::string> waiting;
    for (const auto& constraint : table->get_constraints()) {
      auto* key = dynamic_cast<const model::meta::MetaForeignKey*>(constraint.get());
      // A key to its own table can stay in the CREATE TABLE, which MySQL accepts.
      if (!key || key->get_refer_table() == table->get_name()) continue;
      auto found = created.find(key->get_refer_table());
      // Only a table of this script that is not yet written makes a key wait. If a and b refer to
      // each other and a comes first, the key of a waits because b is still false; when b is
      // reached, a is true and the key of b is written inline.
      if (found != created.end() && !found->second) waiting.insert(key->get_name());
    }
    for (auto& statement : build_table(*table, raw_types, waiting)) statements.push_back(std::move(statement));
    for (auto& clause : build_foreign_clauses(*table, waiting, true))
      later.push_back("ALTER TABLE " + quote_id_names({table->get_schema(), table->get_name()}, ".") + " ADD " +
                      clause);
    created[table->get_name()] = true;
  }
  // Routines before views: a view may call a function, while routine bodies are not resolved when
  // they are created.
  for (const auto& routine : schema.get_routines())
    if (routine->is_filled())
      for (auto& statement : in_sql_mode(*routine, {build_routine(*routine)}))
        statements.push_back(std::move(statement));
  // The server resolves a view's query when the view is created, so a view that reads another must
  // come after it.
  for (const auto& view : model::meta::MetaView::in_dependency_order(schema.get_views()))
    if (view->is_filled())
      for (auto& statement : in_sql_mode(*view, {build_view_script(*view, false)}))
        statements.push_back(std::move(statement));
  // An event that is not filled is still written when its schedule is known.
  for (const auto& event : schema.get_events())
    if (event->is_filled() || !event->get_schedule().empty())
      for (auto& statement : in_sql_mode(*event, event_statements(*event, build_event(*event))))
        statements.push_back(std::move(statement));
  for (auto& statement : later) statements.push_back(std::move(statement));
  return statements;
}

// Changed options are gathered into a single ALTER DATABASE. A change that has no clause here,
// such as the name alone, leaves the options empty and gives no statement.
MySQLBuilder::Strings MySQLBuilder::patch_database(const MetaDatabase& database) const {
  Server facts = server();
  const auto& diff = database.diff();
  std::string options;
  std::string charset = database.get_attribute_or("CHARACTER");
  std::string collation = database.get_attribute_or("COLLATE");
  if (diff.count("attributes.CHARACTER") && text::is_word(charset)) options += " CHARACTER SET " + charset;
  if (diff.count("attributes.COLLATE") && text::is_word(collation)) options += " COLLATE " + collation;
  if (!facts.mariadb && facts.at_least(8, 0, 16) && diff.count("attributes.ENCRYPTION"))
    options += std::string(" ENCRYPTION '") + (database.get_attribute_or("ENCRYPTION") == "true" ? "Y" : "N") + "'";
  if (!facts.mariadb && facts.at_least(8, 0, 22) && diff.count("attributes.READONLY"))
    options += std::string(" READ ONLY ") + (database.get_attribute_or("READONLY") == "true" ? "1" : "0");
  if (options.empty()) return {};
  return {"ALTER DATABASE " + quote_id_names({database.get_name()}, "") + options};
}

// Drops the contents of the schema, not the schema itself: events, views and routines first, then
// the tables.
MySQLBuilder::Strings MySQLBuilder::drop_schema(const MetaSchema& schema) const {
  Strings statements;
  for (const auto& event : schema.get_events()) statements.push_back(drop_statement(*event, event->get_name()).front());
  for (const auto& view : schema.get_views()) statements.push_back(drop_statement(*view, view->get_name()).front());
  for (const auto& routine : schema.get_routines())
    for (auto& drop : drop_statement(*routine, routine->get_name())) statements.push_back(std::move(drop));
  // Tables that refer to others go first.
  auto ordered = MetaSchema::create();
  // The ordering works in place and the schema given is const, so the list is copied into a
  // temporary schema and sorted there.
  ordered->get_tables() = schema.get_tables();
  order_with_dependence(*ordered, 0);
  const auto& tables = ordered->get_tables();
  // Walking backwards turns the creation order round: with parent before child in the list, child
  // is dropped first, and its foreign key no longer holds parent.
  for (auto table = tables.rbegin(); table != tables.rend(); ++table)
    statements.push_back(drop_statement(**table, (*table)->get_name()).front());
  return statements;
}

}  // namespace orvandel::vossa::supports::database::mysql
