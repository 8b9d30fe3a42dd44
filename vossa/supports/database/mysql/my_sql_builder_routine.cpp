// Stored functions, procedures and loadable functions.
#include "marnel/meta/meta_routine.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/mysql/my_sql_builder.hpp"

namespace orvandel::vossa::supports::database::mysql {

using model::meta::DbObject;
using model::meta::MetaRoutine;
namespace text = builder_text;
using builder_text::one_of;

namespace {

// Two spellings count as set: the exact text "true", and SQL in any letter case, because LANGUAGE
// may hold the language's name in place of a flag.
bool is_true(const std::string& value) { return value == "true" || text::iequals(value, "SQL"); }

// The characteristics both CREATE and ALTER take, each with its own line start.
std::string data_access(const MetaRoutine& routine) {
  // Only the four phrases of the server's grammar get through. Anything else gives "", which
  // build_routine and patch_routine take to mean that no clause is written.
  std::string access = text::upper(text::trim(routine.get_attribute_or("DATA_ACCESS")));
  return one_of(access, {"CONTAINS SQL", "NO SQL", "READS SQL DATA", "MODIFIES SQL DATA"}) ? access : "";
}

std::string security(const MetaRoutine& routine) {
  std::string security = text::upper(text::trim(routine.get_attribute_or("SECURITY")));
  return one_of(security, {"DEFINER", "INVOKER"}) ? "SQL SECURITY " + security : "";
}

}  // namespace

// Two statement shapes start here. A loadable function returns early with RETURNS and SONAME. A
// stored routine is put together in the order the grammar fixes: definer, kind, name, parameters,
// RETURNS, characteristics, body.
std::string MySQLBuilder::build_routine(const MetaRoutine& routine) const {
  std::string name = routine.get_name().empty() ? "<untitled>" : routine.get_name();
  if (routine.character() == DbObject::EXTERNAL) {
    // A loadable function belongs to the server and names its library.
    std::string returns = text::upper(text::trim(routine.get_return_type()));
    std::string sql = "CREATE ";
    if (routine.get_attribute_or("AGGREGATE") == "true") sql += "AGGREGATE ";
    // The name goes out without a schema. A return type outside the four words becomes STRING, so
    // RETURNS always has a type after it.
    sql += "FUNCTION " + quote_id_names({name}, "") + " RETURNS " +
           (one_of(returns, {"STRING", "INTEGER", "REAL", "DECIMAL"}) ? returns : "STRING");
    return sql + " SONAME " + literal(routine.get_attribute_or("SONAME"));
  }
  bool procedure = routine.character() == DbObject::PROCEDURE;
  std::string sql = "CREATE " + definer_clause(routine.get_attribute_or("DEFINER")) +
                    (procedure ? "PROCEDURE " : "FUNCTION ") + qualified(routine, name) + "(";
  const auto& parameters = routine.get_parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // For a function, "IN a INT" becomes "a INT". The space in the tested prefix keeps a parameter
    // named "INDEX_NO" whole.
    std::string parameter = text::trim(parameters[i]);
    // A function's parameters are all IN, written without a direction (MySQL takes none).
    if (!procedure && text::istarts_with(parameter, "IN ")) parameter = text::trim(parameter.substr(3));
    sql += (i ? ", " : "") + parameter;
  }
  sql += ")";
  if (!procedure) sql += " RETURNS " + text::trim(routine.get_return_type());
  if (is_true(routine.get_attribute_or("LANGUAGE"))) sql += "\n    LANGUAGE SQL";
  if (routine.get_attribute_or("DETERMINISTIC") == "true") sql += "\n    DETERMINISTIC";
  if (!data_access(routine).empty()) sql += "\n    " + data_access(routine);
  if (!security(routine).empty()) sql += "\n    " + security(routine);
  if (!routine.get_comment().empty()) sql += "\n    COMMENT " + literal(routine.get_comment());
  return sql + "\n" + text::routine_body(routine.get_body());
}

// Changes that ALTER can express are gathered into one statement. A single key outside those four,
// such as attributes.DETERMINISTIC, discards what was gathered and leads to a drop followed by a
// create. An empty diff gives no statements.
MySQLBuilder::Strings MySQLBuilder::patch_routine(MetaRoutine& routine) const {
  const auto& diff = routine.diff();
  if (diff.empty()) return {};
  std::string characteristics;
  bool other = false;
  for (const auto& [key, value] : diff) {
    if (key == "attributes.LANGUAGE") {
      if (is_true(routine.get_attribute_or("LANGUAGE"))) characteristics += "\n    LANGUAGE SQL";
    } else if (key == "attributes.DATA_ACCESS") {
      if (!data_access(routine).empty()) characteristics += "\n    " + data_access(routine);
    } else if (key == "attributes.SECURITY") {
      if (!security(routine).empty()) characteristics += "\n    " + security(routine);
    } else if (key == "comment") {
      // Unlike build_routine, this does not test for an empty comment: clearing it is a change
      // too, and has to reach the server.
      characteristics += "\n    COMMENT " + literal(routine.get_comment());
    } else {
      other = true;
    }
  }
  if (other) {
    // Body, parameters, name or definer: only a new routine takes them. The loaded one goes first.
    Strings statements = drop_statement(routine, loaded_name(routine));
    statements.push_back(build_routine(routine));
    return statements;
  }
  if (characteristics.empty()) return {};
  bool procedure = routine.character() == DbObject::PROCEDURE;
  // The current name is still the server's name here, since a diff key for the name would have set
  // `other` and returned above.
  return {std::string(procedure ? "ALTER PROCEDURE " : "ALTER FUNCTION ") + qualified(routine, routine.get_name()) +
          characteristics};
}

}  // namespace orvandel::vossa::supports::database::mysql
