#include "interface/contracts/imeta_loader.hpp"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/treestore.h>

#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/contracts/database/iinspectable.hpp"

namespace orvandel::interface::contracts::meta_loader_gui_test {
namespace {

using vossa::contracts::database::DbMetaType;
using Texts = std::vector<std::string>;

class Loader : public IMetaLoader {
public:
  explicit Loader(std::shared_ptr<vossa::contracts::database::IConnection> connection)
      : m_connection(std::move(connection)) {}
  std::shared_ptr<vossa::contracts::database::IConnection> get_connection() const override { return m_connection; }

private:
  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
};

class TextColumns : public Gtk::TreeModelColumnRecord {
public:
  TextColumns() { add(text); }
  Gtk::TreeModelColumn<Glib::ustring> text;
};

Texts strings(const Glib::RefPtr<Gtk::StringList>& list) {
  Texts texts;
  for (guint i = 0; i < list->get_n_items(); ++i) texts.push_back(list->get_string(i));
  return texts;
}

Texts combo_texts(Gtk::ComboBoxText& combo) {
  Texts texts;
  auto model = combo.get_model();
  for (const auto& row : model->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    texts.push_back(text);
  }
  return texts;
}

// "top" for a top-level row, "top/child" for a child.
Texts tree_shape(const Glib::RefPtr<Gtk::TreeStore>& store) {
  Texts shape;
  for (const auto& row : store->children()) {
    Glib::ustring top;
    row.get_value(0, top);
    shape.push_back(top);
    for (const auto& child : row.children()) {
      Glib::ustring text;
      child.get_value(0, text);
      shape.push_back(top + "/" + text);
    }
  }
  return shape;
}

class MetaLoader : public tests::ServerGuiTest {
protected:
  // Runs an SQL fill and waits for its callback; the fill's error, if any, is rethrown.
  template <class Start> void await(Start start) {
    std::shared_ptr<vossa::foundation::AsyncResult<void>> result;
    ASSERT_TRUE(tests::await_callback(
        start, [&](const auto& r) { result = r; }, std::chrono::seconds(10)));
    IMetaLoader::fill_finish(result);
  }
};

TEST_F(MetaLoader, InspectorListsFillEveryTargetWithoutHeadings) {
  Loader loader(m_connection);
  const auto support = m_connection->inspector()->support(DbMetaType::COLUMN_TYPE);
  Texts headings;
  Texts expected = {""};
  for (const auto& entry : support) (entry.rfind("##", 0) == 0 ? headings : expected).push_back(entry);
  ASSERT_FALSE(headings.empty());
  ASSERT_GT(expected.size(), 10u);

  auto list = Gtk::StringList::create({"stale"});
  loader.fill_text_model_with_type(list, DbMetaType::COLUMN_TYPE, true, "");
  EXPECT_EQ(strings(list), expected);

  Gtk::ComboBoxText combo;
  combo.append("stale");
  loader.fill_combo_with_type(combo, DbMetaType::COLUMN_TYPE, true, "");
  EXPECT_EQ(combo_texts(combo), expected);
  combo.set_active_id(expected[1]);
  EXPECT_EQ(std::string(combo.get_active_text()), expected[1]);

  auto objects = Gio::ListStore<Gtk::StringObject>::create();
  loader.fill_list_model_with_type(objects, DbMetaType::COLUMN_TYPE, false, "");
  ASSERT_EQ(objects->get_n_items(), expected.size() - 1);
  EXPECT_EQ(std::string(objects->get_item(0)->get_string()), expected[1]);

  TextColumns columns;
  auto store = Gtk::ListStore::create(columns);
  loader.fill_list_store_with_type(store, DbMetaType::COLUMN_TYPE, false, "");
  EXPECT_EQ(store->children().size(), expected.size() - 1);

  // Two levels: one top-level row per heading, the choices under them.
  auto tree = Gtk::TreeStore::create(columns);
  loader.fill_tree_store_with_level_type(tree, DbMetaType::COLUMN_TYPE, false, "");
  EXPECT_EQ(tree->children().size(), headings.size());
  EXPECT_EQ(std::string(tree->children().begin()->get_value(columns.text)), headings.front().substr(2));
  EXPECT_EQ(tree_shape(tree).size(), support.size());

  // A kind the server has no list for leaves the extra value alone.
  loader.fill_text_model_with_type(list, DbMetaType::LOGIN_CERTIFICATE, true, "-");
  EXPECT_EQ(strings(list), Texts{"-"});
}

TEST_F(MetaLoader, SqlFillsArriveFromTheWorkerAndSkipEmptyTexts) {
  load_shop();
  Loader loader(m_connection);
  const auto expected_names = lines(sql("SELECT sku FROM products ORDER BY id"));
  ASSERT_EQ(expected_names.size(), 200u);

  auto list = Gtk::StringList::create({"stale"});
  await([&](auto done) {
    loader.fill_text_model_with_sql_async(list, "SELECT id, sku FROM products ORDER BY id", 1, true, "", done);
    // Emptied at once, before the rows arrive.
    EXPECT_EQ(strings(list), Texts{""});
  });
  Texts expected = {""};
  expected.insert(expected.end(), expected_names.begin(), expected_names.end());
  EXPECT_EQ(strings(list), expected);

  Gtk::ComboBoxText combo;
  await([&](auto done) {
    loader.fill_combo_with_sql_async(combo, "SELECT 'a' UNION ALL SELECT '' UNION ALL SELECT NULL UNION ALL SELECT 'b'",
                                     0, false, "", done);
  });
  EXPECT_EQ(combo_texts(combo), (Texts{"a", "b"}));

  TextColumns columns;
  auto tree = Gtk::TreeStore::create(columns);
  await([&](auto done) {
    loader.fill_tree_store_with_level_sql_async(
        tree,
        "SELECT 'g1', 'a' UNION ALL SELECT 'g1', 'b' UNION ALL SELECT 'g2', 'c' UNION ALL SELECT 'g1', 'd' "
        "UNION ALL SELECT '', 'e' UNION ALL SELECT 'g3', ''",
        0, 1, false, "", done);
  });
  EXPECT_EQ(tree_shape(tree), (Texts{"g1", "g1/a", "g1/b", "g2", "g2/c", "g1", "g1/d", "g1/e", "g3"}));
}

TEST_F(MetaLoader, FailedQueryReachesTheCallerOrTheComboReportsIt) {
  Loader loader(m_connection);
  auto list = Gtk::StringList::create({"stale"});
  EXPECT_THROW(await([&](auto done) {
                 loader.fill_text_model_with_sql_async(list, "SELECT * FROM no_such_table", 0, true, "none", done);
               }),
               Glib::Error);
  EXPECT_EQ(strings(list), Texts{"none"});

  Gtk::ComboBoxText combo;
  combo.append("stale");
  EXPECT_NO_THROW(await([&](auto done) {
    loader.fill_combo_with_sql_async(combo, "SELECT * FROM no_such_table", 0, true, "none", done);
  }));
  EXPECT_EQ(combo_texts(combo), Texts{"none"});
  EXPECT_EQ(close_message_boxes(), 1);
}

}  // namespace
}  // namespace orvandel::interface::contracts::meta_loader_gui_test
