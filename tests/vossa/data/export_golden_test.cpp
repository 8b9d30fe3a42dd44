// Every exporter against its reference texts, byte for byte (golden files under golden/).

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "marnel/data/value_integer.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/vossa/data/data_test_support.hpp"
#include "vossa/supports/data/extractors/code_extractor.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/html_extractor.hpp"
#include "vossa/supports/data/extractors/json_extractor.hpp"
#include "vossa/supports/data/extractors/markdown_extractor.hpp"
#include "vossa/supports/data/extractors/pretty_extractor.hpp"
#include "vossa/supports/data/extractors/sql_extractor.hpp"
#include "vossa/supports/data/extractors/sql_insert_extractor.hpp"
#include "vossa/supports/data/extractors/sql_update_extractor.hpp"
#include "vossa/supports/data/extractors/xml_extractor.hpp"
#include "vossa/supports/data/extractors/yaml_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors::export_golden_test {
namespace {

using model::data::DataType;
using tests::data::make_model;

// id (INT, size 11) and name (VARCHAR, size 20): (1, Ann) and (2, NULL).
Glib::RefPtr<model::data::TableModel> ann_model() {
  // std::nullopt makes a NULL cell, which is not the same as an empty string, so each format run
  // on this model also shows how it writes NULL.
  return make_model({{"id", DataType::INT, 11}, {"name", DataType::STRING, 20}}, {{"1", "Ann"}, {"2", std::nullopt}});
}
Glib::RefPtr<model::data::TableModel> a_model() {
  return make_model({{"id", DataType::INT, 11}, {"name", DataType::STRING, 20}}, {{"1", "a"}, {"2", std::nullopt}});
}
// A single row, so that the code exporter's text for one record can be held against its text for
// several.
Glib::RefPtr<model::data::TableModel> single_model() {
  return make_model({{"id", DataType::INT, 11}, {"name", DataType::STRING, 20}}, {{"1", "a"}});
}
// The a_model as the grid transposes it: the field names first, then one column per row, each value
// of its own kind.
Glib::RefPtr<model::data::TableModel> transposed_model() {
  // The columns mix kinds: row1 holds the number 1 in the id row and the text a in the name row.
  // The rows are therefore filled by hand with typed values instead of being passed to make_model
  // as strings.
  auto model = make_model({{"field"}, {"row1"}, {"row2"}}, {});
  auto id = model->new_row();
  id->set_value_at(0, model::data::ValueString::create("id"));
  id->set_value_at(1, model::data::ValueInteger::create(1, DataType::INT));
  id->set_value_at(2, model::data::ValueInteger::create(2, DataType::INT));
  model->append(id);
  auto name = model->new_row();
  name->set_value_at(0, model::data::ValueString::create("name"));
  name->set_value_at(1, model::data::ValueString::create("a"));
  // Even the NULL carries a type, that of the name field it belongs to.
  name->set_value_at(2, model::data::ValueNull::create(DataType::STRING));
  model->append(name);
  return model;
}
// Columns without rows: the export must return 0 and still write its reference text.
Glib::RefPtr<model::data::TableModel> empty_model() {
  return make_model({{"id", DataType::INT, 11}, {"name", DataType::STRING, 20}}, {});
}
// The cells cover what a delimited format has to handle: a comma inside a value, double quotes
// inside a value, and a NULL.
Glib::RefPtr<model::data::TableModel> dsv_model() {
  return make_model({{"id", DataType::INT}, {"name"}, {"note"}},
                    {{"1", "Smith, J", std::nullopt}, {"2", "say \"hi\"", "x"}});
}

// The extractor and the model are held as factories, so each test builds its own and no options
// leak from one case to the next. The golden name is both the reference file and the source of the
// test's name, so it must be unique.
struct Case {
  const char* golden;
  std::function<std::shared_ptr<BaseExtractor>()> make;
  std::function<Glib::RefPtr<model::data::TableModel>()> model;
  contracts::data::OptionMap options;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.golden; }

// The flag decides whether id is a primary key, which lets the delete and where cases run both
// with a key to find rows by and without one. The connection is null, so these texts are produced
// without a server.
std::shared_ptr<BaseExtractor> bound_sql(bool with_key) {
  auto table = model::meta::MetaTable::create_with_names("shop", "shop", "items");
  auto id = table->new_column("id", 6);
  id->set_is_primary_key(with_key);
  table->new_column("name", 24);
  auto extractor = SqlExtractor::create();
  extractor->initialize(nullptr, table);
  return extractor;
}

// items whose rows are found by a unique key on name, the only key.
std::shared_ptr<model::meta::MetaTable> unique_items() {
  auto table = model::meta::MetaTable::create_with_names("shop", "shop", "items");
  table->new_column("id", 6);
  table->new_column("name", 24);
  auto index = model::meta::MetaIndex::create();
  index->set_kind("UNIQUE");
  // The index names its column in backticks, while the table's column is the bare name, so the
  // unique-key cases depend on the two spellings being matched.
  index->set_columns({"`name`"});
  // get_indexes gives access to the table's own list, so the push changes the table itself.
  table->get_indexes().push_back(index);
  return table;
}

class ExportGolden : public ::testing::TestWithParam<Case> {};

TEST_P(ExportGolden, WritesTheExampleByteForByte) {
  const Case& c = GetParam();
  auto extractor = c.make();
  // Options are set key by key instead of replacing the whole map, so anything the extractor put
  // there at creation stays unless the case names it.
  for (const auto& [key, value] : c.options) extractor->get_options()[key] = value;
  auto model = c.model();
  // The leftover text must be gone afterwards: an exporter that appended to its output would fail
  // the comparison below.
  std::string text = "previous";
  // The count is that of the model's rows, also when TRANSPOSE is set: transposed_model has two
  // rows, one per field, and must return 2.
  EXPECT_EQ(extractor->export_to_text(*model, text), model->get_n_rows());
  EXPECT_EQ(text, tests::data::golden(c.golden));
}

// Returns a factory, not an extractor. The inner lambda takes key by value because it outlives the
// call that made it.
const auto sql = [](bool key) { return [key] { return bound_sql(key); }; };
const contracts::data::OptionMap shop_items = {{"SCHEMA", "shop"}, {"TABLENAME", "items"}};
// The map is taken by value, so adding ACTION leaves the shared shop_items as it was for the next
// case.
contracts::data::OptionMap with(contracts::data::OptionMap options, const char* action) {
  options["ACTION"] = action;
  return options;
}

// Some cases differ in one thing only, so that a changed reference text points at its cause:
// sql_delete and sql_delete_no_key differ in the primary key, xml_nodes and xml_attributes in
// STORAGE. The transposed JSON, YAML and Python cases need both transposed_model and the TRANSPOSE
// option, whereas the CSV and HTML ones set the option on an ordinary model.
INSTANTIATE_TEST_SUITE_P(
    Formats, ExportGolden,
    ::testing::Values(
        Case{"dsv_default.csv", [] { return DsvExtractor::create("csv"); }, dsv_model, {}},
        Case{"dsv_always.csv", [] { return DsvExtractor::create("csv"); }, dsv_model, {{"QUOTATION_TIME", "always"}}},
        Case{"dsv_prefix_suffix.csv",
             [] { return DsvExtractor::create("csv"); },
             dsv_model,
             {{"ROW_PREFIX", "["}, {"ROW_SUFFIX", "]"}, {"HAS_HEADER", "false"}}},
        Case{"dsv_transpose.csv", [] { return DsvExtractor::create("csv"); }, dsv_model, {{"TRANSPOSE", "true"}}},
        Case{"html.html", [] { return HtmlExtractor::create("html"); }, ann_model, {}},
        Case{"html_transpose.html", [] { return HtmlExtractor::create("html"); }, ann_model, {{"TRANSPOSE", "true"}}},
        Case{"markdown.md", [] { return MarkdownExtractor::create("md"); }, ann_model, {}},
        Case{"pretty.txt", [] { return PrettyExtractor::create("txt"); }, ann_model, {}},
        Case{"json_rows.json", [] { return JsonExtractor::create("json"); }, a_model, {}},
        Case{"json_transposed.json",
             [] { return JsonExtractor::create("json"); },
             transposed_model,
             {{"TRANSPOSE", "true"}}},
        Case{"xml_nodes.xml", [] { return XmlExtractor::create("xml"); }, a_model, {}},
        Case{"xml_attributes.xml", [] { return XmlExtractor::create("xml"); }, a_model, {{"STORAGE", "attribute"}}},
        Case{"xml_null_value.xml", [] { return XmlExtractor::create("xml"); }, a_model, {{"NULL_VALUE", "NULL"}}},
        Case{"xml_empty.xml", [] { return XmlExtractor::create("xml"); }, empty_model, {}},
        Case{"yaml_rows.yaml", [] { return YamlExtractor::create("yaml"); }, a_model, {}},
        Case{"yaml_transposed.yaml",
             [] { return YamlExtractor::create("yaml"); },
             transposed_model,
             {{"TRANSPOSE", "true"}}},
        Case{"code_javascript_rows.txt", [] { return CodeExtractor::create(); }, a_model, {{"ACTION", "javascript"}}},
        Case{"code_javascript_single.txt",
             [] { return CodeExtractor::create(); },
             single_model,
             {{"ACTION", "javascript"}}},
        Case{"code_lua_single.txt", [] { return CodeExtractor::create(); }, single_model, {{"ACTION", "lua"}}},
        Case{"code_php_rows.txt", [] { return CodeExtractor::create(); }, a_model, {{"ACTION", "php"}}},
        Case{"code_python_transposed.txt",
             [] { return CodeExtractor::create(); },
             transposed_model,
             {{"ACTION", "python"}, {"TRANSPOSE", "true"}}},
        Case{"sql_insert.sql", sql(true), ann_model, with(shop_items, "insert")},
        Case{"sql_values.sql", sql(true), ann_model, with(shop_items, "values")},
        Case{"sql_update.sql", sql(true), ann_model, with(shop_items, "update")},
        Case{"sql_delete.sql", sql(true), ann_model, with(shop_items, "delete")},
        Case{"sql_where.sql", sql(true), ann_model, with(shop_items, "where")},
        Case{"sql_delete_no_key.sql", sql(false), ann_model, with(shop_items, "delete")},
        Case{"sql_where_no_key.sql", sql(false), ann_model, with(shop_items, "where")},
        Case{"sql_insert_extractor.sql",
             [] { return SqlInsertExtractor::create(); },
             ann_model,
             {{"TABLENAME", "shop.items"}}},
        Case{"sql_update_extractor.sql",
             [] { return SqlUpdateExtractor::create(); },
             ann_model,
             {{"TABLENAME", "items"}}},
        Case{"sql_update_extractor_unique.sql",
             [] {
               // This extractor gets its table through set_meta_table, while SqlExtractor below
               // gets the same table through initialize. Neither table has a primary key, so the
               // unique index on name is the only key there is.
               auto extractor = SqlUpdateExtractor::create();
               extractor->set_meta_table(unique_items());
               return extractor;
             },
             ann_model,
             {{"TABLENAME", "items"}}},
        Case{"sql_where_unique.sql",
             [] {
               auto extractor = SqlExtractor::create();
               extractor->initialize(nullptr, unique_items());
               return extractor;
             },
             ann_model, with(shop_items, "where")}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so
      // dsv_default.csv becomes dsv_default_csv. Two golden names that differ only in punctuation
      // would collide here.
      std::string name = info.param.golden;
      for (char& c : name)
        if (!g_ascii_isalnum(c)) c = '_';
      return name;
    });

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::export_golden_test
