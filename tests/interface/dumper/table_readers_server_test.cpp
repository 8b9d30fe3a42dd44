#include "interface/dumper/table_readers.hpp"

#include <giomm/error.h>
#include <giomm/memoryoutputstream.h>
#include <gtest/gtest.h>

#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::dumper::table_readers_server_test {
namespace {

using DumpTable = mixin::IExploration::DumpTable;

class TableReadersServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(tests::test_profile(account(), database(), "table-readers-test"), nullptr);
  }
  void TearDown() override {
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }

  DumpTable table(const std::string& name) const { return {database(), database(), name, {}}; }

  // The statements of a table's rows read on the test's own session.
  std::string direct(const DumpTable& table) {
    std::string text;
    mixin::IExploration::table_rows(*m_connection, table, batch_bytes,
                                    [&](std::string& statements) { text += statements; });
    return text;
  }

  static std::string written(TableReaders& readers, const DumpTable& table) {
    auto memory = Gio::MemoryOutputStream::create();
    readers.write(memory, table);
    memory->close();
    return std::string(static_cast<const char*>(memory->get_data()), memory->get_data_size());
  }

  static constexpr std::size_t batch_bytes = 2 << 10;
  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
};

// Rows read ahead past the memory they may take wait in a file and come out in their order, whether
// all of them go through the file, some, or none; the file leaves nothing in its folder.
TEST_F(TableReadersServer, RowsKeptInAFileComeOutInTheirOrder) {
  sql("CREATE TABLE first (id INT PRIMARY KEY, body VARCHAR(40));"
      "INSERT INTO first SELECT seq, REPEAT('a', seq % 40) FROM seq_1_to_6000;"
      "CREATE TABLE second (id INT PRIMARY KEY, body TEXT);"
      "INSERT INTO second SELECT seq, CONCAT('''', seq, '\\n') FROM seq_1_to_9000;"
      "CREATE TABLE third (id INT PRIMARY KEY); INSERT INTO third SELECT seq FROM seq_1_to_7000;");
  const std::vector<DumpTable> tables = {table("first"), table("second"), table("third")};
  std::vector<std::string> expected;
  for (const auto& each : tables) expected.push_back(direct(each));
  for (const std::size_t memory : {std::size_t{0}, std::size_t{3} << 10, TableReaders::MEMORY_BYTES}) {
    tests::ScratchFolder folder;
    {
      auto readers = TableReaders::open(m_connection, 3, folder.path(), {});
      ASSERT_NE(readers, nullptr);
      readers->set_memory_bytes(memory);
      readers->expect(tables, batch_bytes);
      for (std::size_t i = 0; i < tables.size(); ++i)
        EXPECT_TRUE(written(*readers, tables[i]) == expected[i]) << tables[i].name << " with " << memory << " bytes";
    }
    EXPECT_TRUE(folder.names().empty());
  }
}

// A cancel stops the sessions in the middle of their tables and fails the writing at once.
TEST_F(TableReadersServer, ACancelStopsTheReadingMidTable) {
  sql("CREATE TABLE small (id INT PRIMARY KEY); INSERT INTO small VALUES (1);"
      "CREATE TABLE big (id INT PRIMARY KEY, body VARCHAR(60));"
      "INSERT INTO big SELECT seq, REPEAT('b', 60) FROM seq_1_to_60000;"
      "CREATE TABLE other LIKE big; INSERT INTO other SELECT * FROM big;");
  auto cancellable = Gio::Cancellable::create();
  auto readers = TableReaders::open(m_connection, 3, g_get_tmp_dir(), cancellable);
  ASSERT_NE(readers, nullptr);
  readers->expect({table("small"), table("big"), table("other")}, batch_bytes);
  EXPECT_EQ(written(*readers, table("small")), direct(table("small")));
  cancellable->cancel();
  try {
    written(*readers, table("big"));
    ADD_FAILURE() << "the writing went on after the cancel";
  } catch (const Gio::Error& error) {
    EXPECT_EQ(error.code(), Gio::Error::CANCELLED);
  }
  readers.reset();
  // Only the reading sessions were cut short.
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT COUNT(*) FROM big")->to_string(), "60000");
}

// A table that cannot be read fails where its rows would be written; the tables expected after it
// are dropped, even while being read, and the sessions go on with the next ones.
TEST_F(TableReadersServer, AFailedTableFailsItsWritingAndTheReadingGoesOn) {
  sql("CREATE TABLE one (id INT PRIMARY KEY); INSERT INTO one VALUES (1), (2);"
      "CREATE TABLE big (id INT PRIMARY KEY, body VARCHAR(60));"
      "INSERT INTO big SELECT seq, REPEAT('b', 60) FROM seq_1_to_30000;");
  auto readers = TableReaders::open(m_connection, 2, g_get_tmp_dir(), {});
  ASSERT_NE(readers, nullptr);
  readers->expect({table("one"), table("gone"), table("big"), table("one")}, batch_bytes);
  EXPECT_EQ(written(*readers, table("one")), direct(table("one")));
  EXPECT_THROW(written(*readers, table("gone")), Glib::Error);
  readers->drop_expected();
  readers->expect({table("big"), table("one")}, batch_bytes);
  EXPECT_TRUE(written(*readers, table("big")) == direct(table("big")));
  EXPECT_EQ(written(*readers, table("one")), direct(table("one")));
}

// Announced tables are read ahead with their stored columns; the dump takes them up in whatever order
// it reaches them, and tables it expects unannounced come before the ones still ahead.
TEST_F(TableReadersServer, AnnouncedTablesAreTakenUpInAnyOrder) {
  sql("CREATE TABLE one (id INT PRIMARY KEY, twice INT AS (id * 2) VIRTUAL); INSERT INTO one (id) VALUES (1), (2);"
      "CREATE TABLE two (id INT PRIMARY KEY, body TEXT);"
      "INSERT INTO two SELECT seq, REPEAT('t', seq % 50) FROM seq_1_to_20000;"
      "CREATE TABLE three (id INT PRIMARY KEY, half INT AS (id DIV 2) STORED);"
      "INSERT INTO three (id) SELECT seq FROM seq_1_to_5000;");
  auto readers = TableReaders::open(m_connection, 2, g_get_tmp_dir(), {});
  ASSERT_NE(readers, nullptr);
  readers->announce({table("one"), table("two"), table("three")}, batch_bytes);
  readers->expect({table("two")}, batch_bytes);
  EXPECT_TRUE(written(*readers, table("two")) == direct(table("two")));
  auto stored = table("one");
  stored.columns = {"id"};
  readers->expect({stored}, batch_bytes);
  EXPECT_EQ(written(*readers, stored), direct(stored));
  auto three = table("three");
  readers->expect({three}, batch_bytes);
  three.columns = {"id"};
  EXPECT_TRUE(written(*readers, three) == direct(three));
}

}  // namespace
}  // namespace orvandel::interface::dumper::table_readers_server_test
