#include "vossa/transform/deploy_script.hpp"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>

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

DeployScript::Written DeployScript::write(const std::string& path, const Produce& produce, std::size_t kept) {
  std::string temporary = path + ".XXXXXX";
  const int fd = g_mkstemp_full(temporary.data(), O_RDWR, 0600);
  auto failed = [&](const std::string& what) {
    const int code = errno;
    return Glib::Error(G_FILE_ERROR, g_file_error_from_errno(code),
                       "The script could not be written to " + path + ": " + what + ": " + g_strerror(code));
  };
  if (fd < 0) throw failed("create");
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    g_unlink(temporary.c_str());
    throw failed("open");
  }
  Written written;
  auto put = [&](const std::string& text) {
    if (written.head.size() < kept) written.head.append(text, 0, kept - written.head.size());
    written.bytes += text.size();
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) throw failed("write");
  };
  try {
    produce([&](std::string&& statement) {
      if (!written.statements++) put(head());
      put(closed(statement));
    });
    if (written.statements) put(foot());
    if (std::fclose(std::exchange(file, nullptr)) != 0) throw failed("write");
    if (!written.statements) g_unlink(temporary.c_str());
    else if (g_rename(temporary.c_str(), path.c_str()) != 0) throw failed("rename");
  } catch (...) {
    if (file) std::fclose(file);
    g_unlink(temporary.c_str());
    throw;
  }
  return written;
}

namespace {

// Ends a generation once the bytes wanted are there.
struct Enough {};

}  // namespace

DeployScript::Head DeployScript::head_of(const Produce& produce, std::size_t kept) {
  Head head;
  try {
    produce([&](std::string&& statement) {
      if (head.text.empty()) head.text = DeployScript::head();
      head.text += closed(statement);
      if (head.text.size() > kept) throw Enough();
    });
  } catch (const Enough&) {
    head.complete = false;
    head.text.resize(head.text.rfind('\n', kept) + 1);
    return head;
  }
  if (!head.text.empty()) head.text += foot();
  return head;
}

}  // namespace orvandel::vossa::transform
