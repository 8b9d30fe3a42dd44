/*
 * Gives tests a source and a target database loaded with the same shop tables, and builds
 * synchronizers between them. A test first changes either side through SQL, then calls the engine
 * helper, which compares the two at once, so later edits count as another session's writes.
 */
#pragma once

#include <memory>
#include <string>

#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace orvandel::tests {

// Two copies of the shop database and a synchronizer between them.
class UserdataSynchronizerServer : public TransformServerTest {
protected:
  void SetUp() override {
    TransformServerTest::SetUp();
    // A fatal assertion in the base only returns from that function, so loading would otherwise go
    // on without its setup.
    if (HasFatalFailure()) return;
    load_shop_twice();
  }

  std::shared_ptr<orvandel::vossa::transform::UserdataSynchronizer> engine(
      orvandel::vossa::transform::TransformOptions extra = {},
      std::shared_ptr<orvandel::vossa::contracts::database::IConnection> target_side = nullptr) {
    auto options =
        std::make_shared<orvandel::vossa::transform::TransformOptions>(orvandel::vossa::transform::TransformOptions{
            {"OPTION|SOURCE|DATABASE", database()},
            {"OPTION|TARGET|DATABASE", target()},
        });
    // Applied last, so a test's own value replaces a default of the same key.
    for (auto& [key, value] : extra) (*options)[key] = value;
    auto synchronizer = orvandel::vossa::transform::UserdataSynchronizer::create(options);
    synchronizer->set_server_source(source_connection());
    synchronizer->set_server_target(target_side ? target_side : target_connection());
    synchronizer->initialize();
    return synchronizer;
  }

  // The query of the warning that says `told`, up to its ";"; empty when there is no such warning.
  static std::string query_told(const std::string& text, const std::string& told) {
    const auto warning = text.find(told);
    const auto at = warning == std::string::npos ? warning : text.find("SELECT ", warning);
    // Dropping the ";" lets callers nest the query as a subquery: "SELECT 1; x" gives "SELECT 1".
    return at == std::string::npos ? std::string() : text.substr(at, text.find(';', at) - at);
  }

  void expect_equal_tables() {
    for (const char* table : {"customers", "products", "orders", "order_items"})
      EXPECT_EQ(checksum(target(), table), checksum(database(), table)) << table;
  }
};

}  // namespace orvandel::tests
