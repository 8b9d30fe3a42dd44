#include "interface/executor/script_reader.hpp"

#include <string>
#include <vector>

#include <giomm/charsetconverter.h>
#include <giomm/converterinputstream.h>
#include <giomm/memoryinputstream.h>
#include <glibmm/bytes.h>
#include <gtest/gtest.h>

#include "vossa/helpers/sql_splitter.hpp"

namespace orvandel::interface::executor {
namespace {

Glib::RefPtr<Gio::InputStream> stream_of(const std::string& text) {
  auto stream = Gio::MemoryInputStream::create();
  stream->add_bytes(Glib::Bytes::create(text.data(), text.size()));
  return stream;
}

std::vector<std::string> read_all(const Glib::RefPtr<Gio::InputStream>& stream) {
  ScriptReader reader(stream);
  std::vector<std::string> out;
  while (auto statement = reader.next()) out.push_back(*statement);
  return out;
}

TEST(ScriptReaderTest, HandsOutEachStatementOnce) {
  using List = std::vector<std::string>;
  struct Case {
    const char* script;
    List statements;
  } cases[] = {
      {"SELECT 1;;SELECT 2;", {"SELECT 1", "SELECT 2"}},
      {"SELECT 1;\n;\nSELECT 2;\n", {"SELECT 1", "SELECT 2"}},
      {"SELECT 1;\nSELECT 2", {"SELECT 1", "SELECT 2"}},
      {"SELECT 'a;b'; /* c;d */ SELECT `x;y`", {"SELECT 'a;b'", "/* c;d */ SELECT `x;y`"}},
      {"DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END$$\nDELIMITER ;\nCALL p();",
       {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "CALL p()"}},
      {"", {}},
      {"  \n-- only a comment\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(stream_of(c.script)), c.statements) << c.script;
}

// Statements and DELIMITER blocks that straddle the reader's chunks come out as the splitter cuts
// the whole script.
TEST(ScriptReaderTest, LongScriptSplitsAsAWhole) {
  std::string script;
  for (int i = 0; i < 3000; ++i) {
    script += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'semi;colon " + std::string(i % 50, 'x') + "');\n";
    if (i % 700 == 350)
      script += "DELIMITER //\nCREATE TRIGGER t" + std::to_string(i) +
                " BEFORE INSERT ON t FOR EACH ROW BEGIN SET @a = 1; SET @b = 2; END//\nDELIMITER ;\n";
  }
  script += "SELECT '" + std::string(200 * 1024, 'y') + "';\n/* trailing; comment */\n";
  ASSERT_GT(script.size(), 3u * 64 * 1024);
  EXPECT_EQ(read_all(stream_of(script)), vossa::helpers::SqlSplitter::split(script));
}

TEST(ScriptReaderTest, UnconvertibleBytesFailWhenReached) {
  // A lone 0xFF is no UTF-16 text: "SELECT 1;" (UTF-16LE) then an odd trailing byte.
  std::string utf16;
  for (char c : std::string("SELECT 1;SELECT 2;")) utf16 += std::string{c, '\0'};
  utf16 += '\xff';
  auto stream = Gio::ConverterInputStream::create(stream_of(utf16), Gio::CharsetConverter::create("UTF-8", "UTF-16LE"));
  ScriptReader reader(stream);
  EXPECT_THROW(
      {
        while (reader.next()) {
        }
      },
      Glib::Error);
}

}  // namespace
}  // namespace orvandel::interface::executor
