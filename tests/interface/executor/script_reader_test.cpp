#include "interface/executor/script_reader.hpp"

#include <string>
#include <vector>

#include <giomm/charsetconverter.h>
#include <giomm/converterinputstream.h>
#include <giomm/file.h>
#include <giomm/memoryinputstream.h>
#include <glibmm/bytes.h>
#include <gtest/gtest.h>

#include "vossa/helpers/sql_splitter.hpp"

namespace orvandel::interface::executor::script_reader_test {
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

// Statements and DELIMITER blocks that straddle the reader's chunks (a few MB) come out as the
// splitter cuts the whole script, each with the offset in the script where the next one begins.
TEST(ScriptReaderTest, LongScriptSplitsAsAWhole) {
  std::string script;
  std::string delimiter = ";";
  for (int i = 0; i < 40000; ++i) {
    // Long stretches under a delimiter of the script's own, so that chunks end inside them.
    const std::string wanted = i % 7000 >= 3500 && i % 7000 < 6000 ? "//" : ";";
    if (wanted != delimiter) script += "DELIMITER " + (delimiter = wanted) + "\n";
    script += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'semi;colon " + std::string(i % 50, 'x') + "')" +
              delimiter + "\n";
    if (i % 7000 == 3500)
      script += "CREATE TRIGGER t" + std::to_string(i) + " BEFORE INSERT ON t FOR EACH ROW BEGIN SET @a = 1; END//\n";
  }
  script += "SELECT '" + std::string(1536 * 1024, 'y') + "';\n/* trailing; comment */\n";
  ASSERT_GT(script.size(), 4u * 1024 * 1024);

  const auto pieces = vossa::helpers::SqlSplitter::split_pieces(script);
  ScriptReader reader(stream_of(script));
  std::size_t count = 0;
  while (auto statement = reader.next()) {
    ASSERT_LT(count, pieces.size());
    EXPECT_EQ(*statement, pieces[count].text) << count;
    const std::uint64_t next = count + 1 < pieces.size() ? pieces[count + 1].offset : script.size();
    EXPECT_EQ(reader.position(), next) << count;
    ++count;
  }
  EXPECT_EQ(count, pieces.size());
  EXPECT_EQ(reader.position(), script.size());
}

TEST(ScriptReaderTest, PositionIsWhereTheNextStatementBegins) {
  const std::string script = "SELECT 1;\n-- two\nSELECT 2;\n\n";
  ScriptReader reader(stream_of(script));
  EXPECT_EQ(reader.position(), 0u);
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.position(), script.find("-- two"));
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.position(), script.size());
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.position(), script.size());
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

// A file that never ends a statement fails once the statement passes the bound, memory still free
// (a smaller bound than the program's keeps the test quick).
TEST(ScriptReaderTest, AStatementWithoutEndIsRefusedPastItsBound) {
  ScriptReader reader(Gio::File::create_for_path("/dev/zero")->read(), 4 * 1024 * 1024);
  try {
    reader.next();
    ADD_FAILURE() << "an endless statement was handed out";
  } catch (const Glib::Error& error) {
    EXPECT_NE(std::string(error.what()).find("longer than 4 MiB"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace orvandel::interface::executor::script_reader_test
