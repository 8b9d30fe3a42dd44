// The import engine: one batch in flight, rows read only after the previous batch completed,
// failed rows logged and skipped, only successes counted, progress per batch.

#include <deque>

#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/import_target.hpp"
#include "vossa/supports/data/extractors/json_extractor.hpp"
#include "vossa/supports/data/extractors/source_stream.hpp"
#include "vossa/supports/data/extractors/xml_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors {
namespace {

// Completes each statement on a later main-loop turn; statements holding "bad" fail.
struct FakeServer {
  std::vector<std::string> sent;
  int in_flight = 0;
  int most_in_flight = 0;

  ImportTarget target() {
    ImportTarget target;
    target.runner = [this](std::vector<std::string> statements, bool stop_on_error,
                           std::function<void(std::vector<TableImport::Outcome>)> done) {
      most_in_flight = std::max(most_in_flight, ++in_flight);
      foundation::invoke_on_main_loop([this, statements = std::move(statements), stop_on_error, done] {
        --in_flight;
        std::vector<TableImport::Outcome> outcomes(statements.size());
        for (std::size_t i = 0; i < statements.size(); ++i) {
          sent.push_back(statements[i]);
          outcomes[i].ran = true;
          if (statements[i].find("bad") == std::string::npos) continue;
          outcomes[i].error =
              std::make_exception_ptr(Glib::Error(g_quark_from_static_string("default"), 1062, "Duplicate entry"));
          if (stop_on_error) break;
        }
        done(std::move(outcomes));
      });
    };
    return target;
  }
};

std::shared_ptr<model::meta::MetaTable> table() {
  auto table = model::meta::MetaTable::create_with_names("db", "db", "t");
  auto id = table->new_column("id", 6);
  id->set_is_primary_key(true);
  id->set_data_text(model::meta::MetaObject::SOURCE, "id");
  table->new_column("name", 24)->set_data_text(model::meta::MetaObject::SOURCE, "name");
  return table;
}

struct Outcome {
  std::optional<std::int64_t> count;
  std::string error;
  bool done = false;
};

Outcome run(StreamExtractor& extractor, const std::string& text, FakeServer& server,
            contracts::data::ProgressCallback progress = {}) {
  Outcome outcome;
  extractor.import_stream(open_text(text), server.target(), table(), std::move(progress), [&](const auto& result) {
    outcome.done = true;
    try {
      outcome.count = result->get();
    } catch (const Glib::Error& error) {
      outcome.error = error.what();
    }
  });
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
  EXPECT_EQ(outcome.count, 7);
  EXPECT_EQ(server.sent.size(), 9u);
  EXPECT_EQ(server.most_in_flight, 1);
  EXPECT_EQ(server.sent.back(), "INSERT INTO `db`.`t`(`id`, `name`) VALUES(10, 'h');");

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
    if (c.sent < 400) {
      EXPECT_EQ(server.sent.size(), c.sent) << c.text;
    } else {
      EXPECT_GE(server.sent.size(), c.sent);
    }
  }
}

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

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors
