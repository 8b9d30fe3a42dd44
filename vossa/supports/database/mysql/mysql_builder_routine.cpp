// Stored functions, procedures and loadable functions.
#include <glib.h>

#include "marnel/meta/meta_routine.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"

namespace orvandel::vossa::supports::database::mysql {

using model::meta::DbObject;
using model::meta::MetaRoutine;
namespace text = builder_text;
using builder_text::one_of;

namespace {

bool is_true(const std::string& value) { return value == "true" || text::iequals(value, "SQL"); }

// The characteristics both CREATE and ALTER take, each with its own line start.
std::string data_access(const MetaRoutine& routine) {
  std::string access = text::upper(text::trim(routine.get_attribute_or("DATA_ACCESS")));
  return one_of(access, {"CONTAINS SQL", "NO SQL", "READS SQL DATA", "MODIFIES SQL DATA"}) ? access : "";
}

std::string security(const MetaRoutine& routine) {
  std::string security = text::upper(text::trim(routine.get_attribute_or("SECURITY")));
  return one_of(security, {"DEFINER", "INVOKER"}) ? "SQL SECURITY " + security : "";
}

// A type as written or as the catalogue states it, in one form: lower case, single spaces, no
// display width of an integer type, the common synonyms resolved.
std::string type_form(std::string_view type) {
  std::string words;
  for (char c : text::trim(type)) {
    const bool joins = c == '(' || c == ',' || c == ')';
    if (g_ascii_isspace(c)) {
      if (!words.empty() && words.back() != ' ' && words.back() != '(' && words.back() != ',') words += ' ';
      continue;
    }
    if (joins && !words.empty() && words.back() == ' ') words.pop_back();
    words += g_ascii_tolower(c);
  }
  static const std::pair<const char*, const char*> synonyms[] = {{"integer", "int"},     {"boolean", "tinyint"},
                                                                 {"bool", "tinyint"},    {"dec", "decimal"},
                                                                 {"numeric", "decimal"}, {"fixed", "decimal"}};
  std::size_t end = 0;
  while (end < words.size() && g_ascii_isalpha(words[end])) ++end;
  std::string head = words.substr(0, end);
  for (const auto& [synonym, name] : synonyms)
    if (head == synonym) head = name;
  std::string rest = words.substr(end);
  if (one_of(head, {"tinyint", "smallint", "mediumint", "int", "bigint"}) && !rest.empty() && rest[0] == '(') {
    std::size_t close = rest.find(')');
    if (close != std::string::npos) rest = rest.substr(close + 1);
  }
  return head + rest;
}

// `written` (a type with what follows it, such as its character set) declares the type `stated`.
bool declares_type(std::string_view written, std::string_view stated) {
  std::string form = type_form(written);
  std::string wanted = type_form(stated);
  return !wanted.empty() && form.compare(0, wanted.size(), wanted) == 0 &&
         (form.size() == wanted.size() || form[wanted.size()] == ' ');
}

// A parameter declaration taken apart: direction (IN when none is written), name, type.
struct Parameter {
  std::string mode;
  std::string name;
  std::string type;
};

Parameter parse_parameter(std::string_view declaration) {
  std::string rest = text::trim(declaration);
  Parameter parameter{"IN", {}, {}};
  for (const char* mode : {"INOUT", "IN", "OUT"}) {
    std::size_t length = std::string_view(mode).size();
    if (rest.size() > length && text::istarts_with(rest, mode) && g_ascii_isspace(rest[length])) {
      parameter.mode = mode;
      rest = text::trim(std::string_view(rest).substr(length));
      break;
    }
  }
  std::size_t end = 0;
  // A list written in ANSI_QUOTES may quote a name in double quotes.
  if (!rest.empty() && (rest[0] == '`' || rest[0] == '"')) {
    const char quote = rest[0];
    for (end = 1; end < rest.size(); ++end) {
      if (rest[end] != quote) {
        parameter.name += rest[end];
      } else if (end + 1 < rest.size() && rest[end + 1] == quote) {
        parameter.name += quote;
        ++end;
      } else {
        ++end;
        break;
      }
    }
  } else {
    while (end < rest.size() && !g_ascii_isspace(rest[end])) ++end;
    parameter.name = rest.substr(0, end);
  }
  parameter.type = text::trim(std::string_view(rest).substr(end));
  return parameter;
}

// The parameter list as the server keeps it ("PARAMETER_LIST") while it still declares the
// routine's parameters, one for one; otherwise the parameters joined.
std::string parameter_list(const MetaRoutine& routine, bool procedure) {
  const auto& parameters = routine.get_parameters();
  if (auto written = routine.get_attribute("PARAMETER_LIST")) {
    auto pieces = text::split_top_level(*written);
    bool same = pieces.size() == parameters.size();
    for (std::size_t i = 0; same && i < pieces.size(); ++i) {
      Parameter declared = parse_parameter(pieces[i]);
      Parameter stated = parse_parameter(parameters[i]);
      same = declared.name == stated.name && text::iequals(declared.mode, stated.mode) &&
             declares_type(declared.type, stated.type);
    }
    if (same) return *written;
  }
  std::string list;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    std::string parameter = text::trim(parameters[i]);
    // A function's parameters are all IN, written without a direction (MySQL takes none).
    if (!procedure && text::istarts_with(parameter, "IN ")) parameter = text::trim(parameter.substr(3));
    list += (i ? ", " : "") + parameter;
  }
  return list;
}

// A parameter entry taken apart at its test value: "IN a int => 5".
std::pair<std::string, std::string> split_test_value(const std::string& entry) {
  const std::size_t arrow = entry.find(" =>");
  if (arrow == std::string::npos) return {text::trim(entry), {}};
  return {text::trim(std::string_view(entry).substr(0, arrow)), text::trim(std::string_view(entry).substr(arrow + 3))};
}

}  // namespace

std::string MySQLBuilder::build_routine(const MetaRoutine& routine) const {
  const LiteralsOf literals(routine);
  std::string name = routine.get_name().empty() ? "<untitled>" : routine.get_name();
  if (routine.character() == DbObject::EXTERNAL) {
    // A loadable function belongs to the server and names its library.
    std::string returns = text::upper(text::trim(routine.get_return_type()));
    std::string sql = "CREATE ";
    if (routine.get_attribute_or("AGGREGATE") == "true") sql += "AGGREGATE ";
    sql += "FUNCTION " + quote_id_names({name}, "") + " RETURNS " +
           (one_of(returns, {"STRING", "INTEGER", "REAL", "DECIMAL"}) ? returns : "STRING");
    return sql + " SONAME " + literal(routine.get_attribute_or("SONAME"));
  }
  bool procedure = routine.character() == DbObject::PROCEDURE;
  // A MariaDB aggregate function reads its group row by row.
  const bool aggregate = !procedure && routine.get_attribute_or("AGGREGATE") == "true";
  std::string sql = "CREATE " + definer_clause(routine.get_attribute_or("DEFINER")) + (aggregate ? "AGGREGATE " : "") +
                    (procedure ? "PROCEDURE " : "FUNCTION ") + qualified(routine, name) + "(" +
                    parameter_list(routine, procedure) + ")";
  if (!procedure) {
    // The return type as the server states it (with its character set) while it is still the one.
    std::string returns = routine.get_attribute_or("RETURNS");
    if (!declares_type(returns, routine.get_return_type())) returns = routine.get_return_type();
    sql += " RETURNS " + text::trim(returns);
  }
  if (is_true(routine.get_attribute_or("LANGUAGE"))) sql += "\n    LANGUAGE SQL";
  if (routine.get_attribute_or("DETERMINISTIC") == "true") sql += "\n    DETERMINISTIC";
  if (!data_access(routine).empty()) sql += "\n    " + data_access(routine);
  if (!security(routine).empty()) sql += "\n    " + security(routine);
  if (!routine.get_comment().empty()) sql += "\n    COMMENT " + literal(routine.get_comment());
  return sql + "\n" + text::stored_body(routine.get_attribute_or("BODY"), routine.get_body());
}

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
      characteristics += "\n    COMMENT " + literal(routine.get_comment());
    } else {
      other = true;
    }
  }
  if (other) {
    // Body, parameters, name or definer: only a new routine takes them. A new name is created
    // before the old one goes, and MariaDB replaces a routine in one statement, so that a body
    // the server refuses leaves the loaded routine in place. Elsewhere the loaded one goes first,
    // and the caller makes it again when the new one fails (its CREATE statement).
    const std::string old_name = loaded_name(routine);
    const std::string created = build_routine(routine);
    if (old_name != routine.get_name())
      return in_sql_mode(routine, {created, drop_statement(routine, old_name).front()});
    if (server().mariadb)
      return in_sql_mode(routine, {"CREATE OR REPLACE " + created.substr(std::string("CREATE ").size())});
    Strings statements = drop_statement(routine, old_name);
    for (auto& statement : in_sql_mode(routine, {created})) statements.push_back(std::move(statement));
    return statements;
  }
  if (characteristics.empty()) return {};
  bool procedure = routine.character() == DbObject::PROCEDURE;
  return {std::string(procedure ? "ALTER PROCEDURE " : "ALTER FUNCTION ") + qualified(routine, routine.get_name()) +
          characteristics};
}

std::string MySQLBuilder::test_literal(const std::string& type, const std::string& value) const {
  if (value.empty() || text::iequals(value, "NULL")) return "NULL";
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    std::string inner;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
      inner += value[i];
      if (value[i] == '\'' && value[i + 1] == '\'' && i + 2 < value.size()) ++i;
    }
    return literal(inner);
  }
  const std::string form = type_form(type);
  std::size_t end = 0;
  while (end < form.size() && g_ascii_isalpha(form[end])) ++end;
  const std::string word = form.substr(0, end);
  if (word == "bit" && text::is_number(value)) return value;
  const int code = inspector()->get_data_type(word, form.find(" unsigned") != std::string::npos);
  return quote_value(code, value);
}

std::string MySQLBuilder::build_caller(const MetaRoutine& routine) const {
  const DbObject kind = routine.character();
  if (routine.get_name().empty() || (kind != DbObject::FUNCTION && kind != DbObject::PROCEDURE)) return {};
  const bool procedure = kind == DbObject::PROCEDURE;
  std::vector<std::string> arguments;
  Strings before;
  std::vector<std::string> outputs;
  for (const auto& entry : routine.get_parameters()) {
    auto [declaration, value] = split_test_value(entry);
    if (declaration.empty()) continue;
    Parameter parameter = parse_parameter(declaration);
    const std::string argument = test_literal(parameter.type, value);
    const std::string mode = text::upper(parameter.mode);
    if (!procedure || mode == "IN") {
      arguments.push_back(argument);
      continue;
    }
    // Session variables take what the procedure writes back.
    const std::string variable = "@" + quote_id_names({parameter.name}, "");
    if (mode == "INOUT") before.push_back("SET " + variable + " = " + argument);
    arguments.push_back(variable);
    outputs.push_back(variable + " AS " + quote_id_names({parameter.name}, ""));
  }
  const std::string call = qualified(routine, routine.get_name()) + "(" + text::join(arguments, ", ") + ")";
  if (!procedure) return "SELECT " + call + ";";
  Strings statements = std::move(before);
  statements.push_back("CALL " + call);
  if (!outputs.empty()) statements.push_back("SELECT " + text::join(outputs, ", "));
  return join_statements(statements);
}

std::string MySQLBuilder::build_body_runner(const MetaRoutine& procedure, const std::string& body) const {
  // Only MariaDB runs a compound statement outside a stored program.
  if (procedure.character() != DbObject::PROCEDURE || !server().mariadb) return {};
  std::string inner = text::trim(body);
  while (!inner.empty() && inner.back() == ';') inner = text::trim(std::string_view(inner).substr(0, inner.size() - 1));
  if (inner.empty()) return {};
  std::string block = "BEGIN NOT ATOMIC\n";
  std::vector<std::string> outputs;
  for (const auto& entry : procedure.get_parameters()) {
    auto [declaration, value] = split_test_value(entry);
    Parameter parameter = parse_parameter(declaration);
    if (parameter.name.empty() || parameter.type.empty()) continue;
    const std::string name = quote_id_names({parameter.name}, "");
    const std::string mode = text::upper(parameter.mode);
    block += "DECLARE " + name + " " + parameter.type;
    // An OUT parameter starts as NULL in a call too.
    if (mode != "OUT") block += " DEFAULT " + test_literal(parameter.type, value);
    block += ";\n";
    if (mode != "IN") outputs.push_back(name + " AS " + name);
  }
  // A line comment at the end would swallow the statement's end.
  const std::size_t line = inner.rfind('\n');
  const std::string tail = inner.substr(line == std::string::npos ? 0 : line);
  const bool comment = tail.find("--") != std::string::npos || tail.find('#') != std::string::npos;
  block += inner + (comment ? "\n;\n" : ";\n");
  if (!outputs.empty()) block += "SELECT " + text::join(outputs, ", ") + ";\n";
  return block + "END";
}

}  // namespace orvandel::vossa::supports::database::mysql
