/*
 * Checks what the base adapter does by itself and how adapters are created. Filling a data set
 * hands its tables one after another to the virtual fill_data_table, which a counting subclass
 * overrides, while the other base operations tried here leave their arguments untouched. The
 * create functions refuse a null connection by returning null and logging a critical message,
 * which a temporary GLib log handler counts.
 */
#include "vossa/supports/database/adapter.hpp"

#include <map>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "marnel/data/data_set_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/supports/database/mysql/mysql_adapter_v5x.hpp"
#include "vossa/supports/database/mysql/mysql_explorer.hpp"

namespace adapter_test {
namespace {

using orvandel::model::data::DataSetModel;
using orvandel::model::data::TableModel;
using orvandel::vossa::supports::database::Adapter;

// Counts the tables it is asked to fill.
class CountingAdapter : public Adapter {
public:
  // The constructor accepts a null connection, which Adapter::create refuses. That is enough here
  // because the base methods under test do not need one.
  CountingAdapter() : Adapter(nullptr) {}
  void fill_data_table(TableModel&) override { ++filled; }
  int filled = 0;
};

TEST(Adapter, FillsADataSetTableByTable) {
  auto dataset = DataSetModel::create();
  for (const char* entity : {"a", "b", "c"})
    dataset->get_tables().push_back(TableModel::create_with_names("s", entity));
  CountingAdapter adapter;
  adapter.fill_data_set(*dataset);
  EXPECT_EQ(adapter.filled, 3);

  // The base fills nothing else.
  auto table = orvandel::model::meta::MetaTable::create_with_names("s", "s", "t");
  adapter.fill_meta_object(*table, true, true);
  EXPECT_FALSE(table->is_filled());
  std::map<std::string, std::string> matrix;
  adapter.load_privileges(matrix, {});
  EXPECT_TRUE(matrix.empty());
}

TEST(Adapter, CatalogueReadersNeedAConnection) {
  int criticals = 0;
  // GLib takes a plain function pointer, so the lambda captures nothing and gets the counter
  // through the user data pointer.
  guint handler = g_log_set_handler(
      "vossa", G_LOG_LEVEL_CRITICAL,
      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer count) {
        // "connection != NULL" or "conn != NULL"
        if (g_strstr_len(message, -1, "conn")) ++*static_cast<int*>(count);
      },
      &criticals);
  EXPECT_EQ(Adapter::create(nullptr), nullptr);
  EXPECT_EQ(orvandel::vossa::supports::database::mysql::MySQLAdapterV8x::create(nullptr), nullptr);
  EXPECT_EQ(orvandel::vossa::supports::database::mysql::MySQLAdapterV5x::create(nullptr), nullptr);
  EXPECT_EQ(orvandel::vossa::supports::database::mysql::MySQLExplorer::create(nullptr), nullptr);
  // The handler holds the address of a local variable, so it must be removed before the test
  // returns.
  g_log_remove_handler("vossa", handler);
  EXPECT_EQ(criticals, 4);
}

}  // namespace
}  // namespace adapter_test
