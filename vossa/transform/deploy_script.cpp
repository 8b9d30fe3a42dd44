#include "vossa/transform/deploy_script.hpp"

#include <glib.h>

#include "vossa/helpers/sql_splitter.hpp"

namespace orvandel::vossa::transform {

const char* DeployScript::head() {
  // The run itself goes through a session set so (SessionSettings): the tables' keys are added
  // before their rows match, as a dump adds them before its rows.
  return "SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT, @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS, "
         "@OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION;\n"
         "SET NAMES utf8mb4;\n"
         "SET @OLD_TIME_ZONE=@@TIME_ZONE, TIME_ZONE='+00:00';\n"
         "SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0;\n"
         // Its literals are read in the mode they were written for (backslashes escape, keys of 0
         // kept), whatever the loading session's.
         "SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO';\n\n";
}

const char* DeployScript::foot() {
  return "\nSET SQL_MODE=@OLD_SQL_MODE;\n"
         "SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS;\n"
         "SET TIME_ZONE=@OLD_TIME_ZONE;\n"
         "SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT, CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS, "
         "COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION;\n";
}

std::string DeployScript::closed(const std::string& statement) {
  using helpers::SqlSplitter;
  std::string text = statement;
  // A terminator of its own is written below, once.
  while (!text.empty() && (text.back() == ';' || g_ascii_isspace(text.back())) &&
         !SqlSplitter::ends_in_literal_or_comment(text))
    text.pop_back();
  if (text.find(';') == std::string::npos) {
    // A line comment at the end would swallow a terminator on its line.
    return text + (SqlSplitter::ends_in_literal_or_comment(text) ? "\n;\n" : ";\n");
  }
  // The client cuts at every ";" outside quotes and comments, inside BEGIN ... END too. The
  // terminator stands on a line of its own, after whatever the body ends with.
  std::string delimiter = ";;";
  for (const char* candidate : {";;", "$$", "//", "$$$$"}) {
    delimiter = candidate;
    if (text.find(delimiter) == std::string::npos) break;
  }
  return "DELIMITER " + delimiter + "\n" + text + "\n" + delimiter + "\nDELIMITER ;\n";
}

std::string DeployScript::statements(const std::vector<std::string>& statements) {
  std::string script;
  for (const auto& statement : statements) script += closed(statement);
  return script;
}

std::string DeployScript::text(const std::vector<std::string>& list) {
  if (list.empty()) return {};
  return head() + statements(list) + foot();
}

}  // namespace orvandel::vossa::transform
