// The import engine: one batch in flight, rows read only after the previous batch completed,
// failed rows logged and skipped, only successes counted, progress per batch.

#include <deque>

#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/data/data_test_support.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/import_target.hpp"
#include "vossa/supports/data/extractors/json_extractor.hpp"
#include "vossa/supports/data/extractors/source_stream.hpp"
#include "vossa/supports/data/extractors/xml_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors::table_import_test {
namespace {

// Completes each batch on a later main-loop turn; statements holding "bad" fail, and one holding
// "gone" finds the connection lost. Rows are combined into statements only when `combine` is set.
struct FakeServer {
  // Holds refused statements as well as accepted ones, because a statement is recorded before it
  // is checked for failure.
  std::vector<std::string> sent;
  // Counts batches handed to the runner and not yet run. The peak is kept beside it, and a peak of
  // 1 proves that no batch was started while another was pending.
  int in_flight = 0;
  int most_in_flight = 0;
  bool combine = false;

  ImportTarget target() {
    ImportTarget target;
    // The closure keeps a pointer to this server, so the server must outlive the import. The tests
    // ensure this by waiting in run until the import is done.
    target.runner = [this](TableImport::Batch batch, bool stop_on_error,
                           std::function<void(std::vector<TableImport::Outcome>)> done) {
      most_in_flight = std::max(most_in_flight, ++in_flight);
      foundation::invoke_on_main_loop([this, batch = std::move(batch), stop_on_error, done] {
        // The count goes down before done is called, because done may hand over the next batch at
        // once. The other order would record a peak of 2 for batches that do not overlap.
        --in_flight;
        // The real BulkInsert builds and retries the statements. Only the function that executes
        // one statement is replaced, so the tests see the SQL a server would get.
        BulkInsert bulk(
            [this](const std::string& sql) -> std::int64_t {
              sent.push_back(sql);
              if (sql.find("gone") != std::string::npos)
                throw Glib::Error(g_quark_from_static_string("default"), 2013, "Lost connection to server");
              if (sql.find("bad") != std::string::npos)
                throw Glib::Error(g_quark_from_static_string("default"), 1062, "Duplicate entry");
              return 1;
            },
            1 << 20, combine);
        done(bulk.run(batch.rows, stop_on_error));
      });
    };
    return target;
  }
};

// Each column's source text names the field of the input it is filled from. The primary key on id
// is what the delete action uses to find a row.
std::shared_ptr<model::meta::MetaTable> table() {
  auto table = model::meta::MetaTable::create_with_names("db", "db", "t");
  auto id = table->new_column("id", 6);
  id->set_is_primary_key(true);
  id->set_data_text(model::meta::MetaObject::SOURCE, "id");
  table->new_column("name", 24)->set_data_text(model::meta::MetaObject::SOURCE, "name");
  return table;
}

// A failed import leaves count empty and sets error. The done flag tells an import that failed
// from one that has not finished.
struct Outcome {
  std::optional<std::int64_t> count;
  std::string error;
  bool done = false;
};

// Starts the import and turns the main loop until its callback has run. The callback writes to a
// local by reference, so returning earlier would leave it with a dead object. The default target
// is built anew for each call, so tests do not share a table.
Outcome run(StreamExtractor& extractor, const std::string& text, FakeServer& server,
            contracts::data::ProgressCallback progress = {}, std::shared_ptr<model::meta::MetaTable> target = table()) {
  Outcome outcome;
  extractor.import_stream(open_text(text), server.target(), target, std::move(progress), [&](const auto& result) {
    outcome.done = true;
    // The result gives either the number of stored rows or throws the error that ended the import.
    try {
      outcome.count = result->get();
    } catch (const Glib::Error& error) {
      outcome.error = error.what();
    }
  });
  // This check has to come before the loop is turned, since only then does it show that the
  // callback did not run inside import_stream.
  EXPECT_FALSE(outcome.done) << "completed inside the start";
  EXPECT_TRUE(tests::iterate_until([&] { return outcome.done; }));
  return outcome;
}

TEST(TableImport, FailedRowsAreSkippedAndNotCounted) {
  auto dsv = DsvExtractor::create("csv");
  dsv->get_options() = {{"ACTION", "append"}};
  FakeServer server;
  // Ten rows: two fail on the server, one is short, and the last has no final line break.
  auto outcome = run(*dsv, "id,name\n1,a\n2,bad\n3,c\n4\n5,d\n6,bad\n7,e\n8,f\n9,g\n10,h", server);
  // The short row 4 is never sent, which leaves 9 statements for 10 rows. Rows 2 and 6 are
  // refused, so 9 - 2 = 7 are counted.
  EXPECT_EQ(outcome.count, 7);
  EXPECT_EQ(server.sent.size(), 9u);
  EXPECT_EQ(server.most_in_flight, 1);
  EXPECT_EQ(server.sent.back(), "INSERT INTO `db`.`t`(`id`, `name`) VALUES(10, 'h');");

  // The same rule for the other formats. The JSON array holds an element that is no object, and
  // the last record of each input gives name before id, yet the values must land in the table's
  // column order. The XML input mixes attributes with child elements.
  for (auto extractor : {std::static_pointer_cast<StreamExtractor>(JsonExtractor::create("json")),
                         std::static_pointer_cast<StreamExtractor>(XmlExtractor::create("xml"))}) {
    extractor->get_options() = {{"ACTION", "append"}};
    FakeServer other;
    bool json = extractor->get_file_extention() == "json";
    auto result =
        run(*extractor,
            json ? R"([{"id": 1, "name": "a"}, {"id": 2, "name": "bad"}, "not an object", {"name": "c", "id": 3}])"
                 : "<RECORDS><RECORD id=\"1\" name=\"a\"/><RECORD id=\"2\" name=\"bad\"/>"
                   "<RECORD><name>c</name><id>3</id></RECORD></RECORDS>",
            other);
    EXPECT_EQ(result.count, 2) << extractor->get_file_extention();
    EXPECT_EQ(other.sent.back(), "INSERT INTO `db`.`t`(`id`, `name`) VALUES(3, 'c');");
  }
}

TEST(TableImport, StopsAtTheFirstFailureWithoutContinueOnError) {
  auto dsv = DsvExtractor::create("csv");
  dsv->get_options() = {{"ACTION", "append"}};
  // Row 1 is accepted and row 2 refused, so two statements are sent and row 3 is not. The import
  // then reports the error and no count, although row 1 went through.
  dsv->set_continue_on_error(false);
  FakeServer server;
  auto outcome = run(*dsv, "id,name\n1,a\n2,bad\n3,c\n", server);
  EXPECT_FALSE(outcome.count);
  EXPECT_EQ(outcome.error, "Duplicate entry");
  EXPECT_EQ(server.sent.size(), 2u);
}

TEST(TableImport, ErrorsThatEndOrPreventTheImport) {
  struct Case {
    std::shared_ptr<StreamExtractor> extractor;
    const char* action;
    std::string text;
    std::size_t sent;
  };
  // libxml2 reads ahead: the rows before an error far enough into the document are sent.
  std::string xml = "<RECORDS>";
  for (int i = 0; i < 500; ++i) xml += "<RECORD id=\"" + std::to_string(i) + "\" name=\"a\"/>";
  // The cases are an unknown action, a quote left open, JSON cut off inside its second object, a
  // JSON object whose value is an array, and an XML element without its end. Where one good row
  // comes before the fault, that row is still sent.
  const Case cases[] = {
      {DsvExtractor::create("csv"), "upsert", "id,name\n1,a\n", 0},
      {DsvExtractor::create("csv"), "append", "id,name\n1,a\n2,\"open\n", 1},
      {JsonExtractor::create("json"), "append", R"([{"id": 1, "name": "a"}, {"id": 2,)", 1},
      {JsonExtractor::create("json"), "append", R"({"id": [1]})", 0},
      {XmlExtractor::create("xml"), "append", xml + "<RECORD id=\"2\"></RECORDS>", 400},
  };
  for (const auto& c : cases) {
    c.extractor->get_options() = {{"ACTION", c.action}};
    FakeServer server;
    auto outcome = run(*c.extractor, c.text, server);
    EXPECT_FALSE(outcome.count) << c.text;
    EXPECT_FALSE(outcome.error.empty()) << c.text;
    // The parser's buffering decides how many XML rows get out before the error, so 400 is a lower
    // bound there. The smaller numbers are exact.
    if (c.sent < 400) {
      EXPECT_EQ(server.sent.size(), c.sent) << c.text;
    } else {
      EXPECT_GE(server.sent.size(), c.sent);
    }
  }
}

// Rows travel in batches of 1000 and progress reports the running total, so 2500 rows give 1000,
// 2000 and, after the last part batch, 2500.
TEST(TableImport, ProgressPerBatch) {
  std::string text = "id,name\n";
  for (int i = 0; i < 2500; ++i) text += std::to_string(i) + ",n\n";
  auto dsv = DsvExtractor::create("csv");
  dsv->get_options() = {{"ACTION", "append"}};
  FakeServer server;
  std::vector<std::uint64_t> reported;
  auto outcome = run(*dsv, text, server,
                     [&](std::uint64_t, std::uint64_t current, std::string_view) { reported.push_back(current); });
  EXPECT_EQ(outcome.count, 2500);
  EXPECT_EQ(reported, (std::vector<std::uint64_t>{1000, 2000, 2500}));
}

TEST(TableImport, RowsShareStatementsAndExactlyTheFailingRowsAreSkipped) {
  auto dsv = DsvExtractor::create("csv");
  dsv->get_options() = {{"ACTION", "append"}};
  FakeServer server;
  server.combine = true;
  auto outcome = run(*dsv, "id,name\n1,a\n2,bad\n3,c\n4,d\n", server);
  EXPECT_EQ(outcome.count, 3);
  // The statement with all four rows is refused as a whole, then the rows go one by one: 1 + 4 = 5
  // statements, with row 2 at index 2. Three of those succeed.
  ASSERT_EQ(server.sent.size(), 5u);
  EXPECT_EQ(server.sent[0], "INSERT INTO `db`.`t`(`id`, `name`) VALUES(1, 'a'),(2, 'bad'),(3, 'c'),(4, 'd');");
  EXPECT_EQ(server.sent[2], "INSERT INTO `db`.`t`(`id`, `name`) VALUES(2, 'bad');");
}

TEST(TableImport, ALostConnectionFailsTheImportWithTheRowsStored) {
  auto dsv = DsvExtractor::create("csv");
  dsv->get_options() = {{"ACTION", "append"}};
  FakeServer server;
  // Continue-on-error is on, yet nothing after the lost connection can succeed.
  auto outcome = run(*dsv, "id,name\n1,a\n2,b\n3,gone\n4,d\n5,e\n", server);
  // Rows 1 and 2 are stored, row 3 meets the lost connection, and rows 4 and 5 are not tried. That
  // gives three statements, and the message carries the number of rows already stored since there
  // is no count to return.
  EXPECT_FALSE(outcome.count);
  EXPECT_NE(outcome.error.find("after 2 rows"), std::string::npos) << outcome.error;
  EXPECT_EQ(server.sent.size(), 3u);
}

TEST(TableImport, RowsThatWouldLoseValuesAreReported) {
  struct Case {
    std::shared_ptr<StreamExtractor> extractor;
    const char* action;
    std::string text;
    std::int64_t count;  // -1: the import fails
    std::vector<std::string> sent;
  };
  const std::string insert = "INSERT INTO `db`.`t`(`id`, `name`) VALUES";
  const Case cases[] = {
      // A value without a column.
      {DsvExtractor::create("csv"), "append", "id,name\n1,a,extra\n2,b\n", 1, {insert + "(2, 'b');"}},
      // Lines that end with a lone CR.
      {DsvExtractor::create("csv"), "append", "id,name\r1,a\r2,b\r", 2, {insert + "(1, 'a');", insert + "(2, 'b');"}},
      // A text in a numeric key would match the row whose key is 0.
      {DsvExtractor::create("csv"), "delete", "id,name\nabc,x\n1,y\n", 1, {"DELETE FROM `db`.`t` WHERE `id`=1;"}},
      // Blank cells are NULL, a quoted empty field is an empty text.
      {DsvExtractor::create("csv"),
       "append",
       "id,name\n1,\n2,\"\"\n3,  \n,x\n",
       4,
       {insert + "(1, NULL);", insert + "(2, '');", insert + "(3, NULL);", insert + "(NULL, 'x');"}},
      // Records under another root.
      {XmlExtractor::create("xml"), "append", "<rows><row id=\"1\" name=\"a\"/></rows>", -1, {}},
  };
  // The sent statements are compared in full, which proves both that a rejected row never reached
  // the server and that the others were not altered.
  for (const auto& c : cases) {
    c.extractor->get_options() = {{"ACTION", c.action}};
    FakeServer server;
    auto outcome = run(*c.extractor, c.text, server);
    if (c.count < 0) {
      EXPECT_FALSE(outcome.count) << c.text;
      // The message has to name the root element the importer expects.
      EXPECT_NE(outcome.error.find("RECORDS"), std::string::npos) << outcome.error;
    } else {
      EXPECT_EQ(outcome.count, c.count) << c.text;
    }
    EXPECT_EQ(server.sent, c.sent) << c.text;
  }
}

TEST(TableImport, XmlExportsReadBackWithRepairedNamesAndUnprintableValues) {
  // The explicit length 4 keeps the zero byte and the b behind it, where a plain literal would
  // stop at the zero. XML can carry neither of the two control bytes, and an element name cannot
  // hold the space in "order name".
  auto model = tests::data::make_model({{"id", model::data::DataType::INT}, {"order name"}},
                                       {{"1", std::string("a\x01\0b", 4)}, {"2", "plain"}});
  auto xml = XmlExtractor::create("xml");
  std::string text;
  ASSERT_EQ(xml->export_to_text(*model, text), 2);
  // These bytes are the replacement character U+FFFD. Finding it would mean that the export had
  // changed the value instead of encoding it.
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_NE(text.find("<order_name encoding=\"base64\">"), std::string::npos) << text;

  auto target = model::meta::MetaTable::create_with_names("db", "db", "t");
  target->new_column("id", 6)->set_data_text(model::meta::MetaObject::SOURCE, "id");
  // The source is the original name with its space, while the document says order_name, so the
  // import must match the repaired form too.
  target->new_column("order name", 24)->set_data_text(model::meta::MetaObject::SOURCE, "order name");
  xml->get_options() = {{"ACTION", "append"}};
  FakeServer server;
  auto outcome = run(*xml, text, server, {}, target);
  EXPECT_EQ(outcome.count, 2);
  ASSERT_EQ(server.sent.size(), 2u);
  EXPECT_EQ(server.sent[0], "INSERT INTO `db`.`t`(`id`, `order name`) VALUES(1, 'a\x01\\0b');");

  // Attributes cannot carry the marker: the export says so instead of changing the value.
  xml->get_options() = {{"STORAGE", "attribute"}};
  EXPECT_THROW(xml->export_to_text(*model, text), Glib::Error);
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::table_import_test
