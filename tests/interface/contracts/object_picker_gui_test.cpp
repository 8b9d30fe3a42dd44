/*
 * Drives an ObjectPicker in a real window against a database server and checks which rows its tree
 * shows and which objects it returns. The fixture owns window and picker; the tests load the
 * picker, expand rows and compare the tree model, the check buttons or selected_objects(). Names
 * and children arrive later, on the main loop, so the helpers wait for them before a test reads
 * anything. Rows are looked up in the tree model, while check buttons can be found only once the
 * list has built its row widgets.
 */
#include "interface/contracts/object_picker.hpp"

#include <algorithm>
#include <initializer_list>

#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/inscription.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/contracts/meta_item.hpp"
#include "marnel/meta/meta_object.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"

namespace orvandel::interface::contracts::object_picker_gui_test {
namespace {

using Texts = std::vector<std::string>;

// Gives this server test the GUI fixture's screenshots.
struct Screenshot : tests::GuiTest {
  using GuiTest::save_png;
};

class ObjectPickerTest : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    ServerGuiTest::SetUp();
    if (HasFatalFailure()) return;
    // Made here: widgets need GTK, which SetUp initialises.
    m_window = std::make_unique<Gtk::Window>();
    m_picker = std::make_unique<ObjectPicker>();
    m_window->set_default_size(480, 720);
    m_window->set_child(*m_picker);
    m_window->present();
  }
  void TearDown() override {
    // The picker belongs to m_picker and not to the window, so it leaves the window before it is
    // destroyed. m_window is still null when SetUp returned early.
    if (m_window) m_window->unset_child();
    m_picker.reset();
    m_window.reset();
    ServerGuiTest::TearDown();
  }

  void initialize(const std::string& database) {
    bool loaded = false;
    // Connected before the load starts, so the signal is caught even if it is emitted during the
    // call.
    auto connection = m_picker->signal_loaded().connect([&] { loaded = true; });
    m_picker->initialize(m_connection, database);
    ASSERT_TRUE(tests::iterate_until([&] { return loaded; }));
    connection.disconnect();
  }

  // The names of the rows shown, indented by depth; "…" for a row that is loading.
  Texts shown() {
    Texts names;
    auto tree = m_picker->get_tree_model();
    for (guint i = 0; i < tree->get_n_items(); ++i) {
      auto row = tree->get_row(i);
      auto object = MetaItem::object_of(row);
      // Two spaces for each level: "Tables" at depth 1 reads "  Tables".
      names.push_back(std::string(2 * row->get_depth(), ' ') + (object ? object->get_name() : "…"));
    }
    return names;
  }

  // The first row with this name at exactly this depth, or null. Rows that are still loading carry
  // no object and are passed over.
  Glib::RefPtr<Gtk::TreeListRow> row_named(const std::string& name, guint depth) {
    auto tree = m_picker->get_tree_model();
    for (guint i = 0; i < tree->get_n_items(); ++i) {
      auto row = tree->get_row(i);
      auto object = MetaItem::object_of(row);
      if (object && object->get_name() == name && row->get_depth() == depth) return row;
    }
    return {};
  }

  // Expands the row and waits until its children have arrived.
  void expand(const std::string& name, guint depth) {
    auto row = row_named(name, depth);
    ASSERT_TRUE(row) << name;
    row->set_expanded(true);
    // The wait ends when the row has no child model, when that model is empty, or when its first
    // child carries an object. A first child without one is the loading row, so the wait goes on.
    // ASSERT macros return from the function they stand in, so this helper must stay void.
    ASSERT_TRUE(tests::iterate_until([&] {
      auto children = row->get_children();
      return !children || children->get_n_items() == 0 || MetaItem::object_of(children->get_object(0)) != nullptr;
    }));
  }

  // Waits until the list shows a row widget for each of `names`: they come with its next layout.
  bool shows(std::initializer_list<const char*> names) {
    const bool shown = tests::iterate_until([&] {
      for (const char* name : names)
        if (!check_of(name)) return false;
      return true;
    });
    tests::frame_painted(GTK_WIDGET(m_window->gobj()));
    return shown;
  }

  // The check button of the row widget that shows `name`.
  Gtk::CheckButton* check_of(const std::string& name) {
    Gtk::CheckButton* found = nullptr;
    // Walks the widgets depth first and stops at the first match. A row is recognised by an
    // inscription with exactly this text, and its check button is the first child of the
    // inscription's parent. A std::function is used because the lambda calls itself. The result is
    // null when no row widget shows the name.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
      if (auto* label = dynamic_cast<Gtk::Inscription*>(&widget); label && std::string(label->get_text()) == name)
        found = dynamic_cast<Gtk::CheckButton*>(label->get_parent()->get_first_child());
      for (auto* child = widget.get_first_child(); child && !found; child = child->get_next_sibling()) walk(*child);
    };
    walk(*m_picker);
    return found;
  }

  // Objects that are not string objects are skipped, so they show up as a shorter list in a
  // comparison.
  static Texts names_of(const ITreeModelActions::Objects& objects) {
    Texts names;
    for (const auto& object : objects)
      if (auto text = std::dynamic_pointer_cast<Gtk::StringObject>(object)) names.push_back(text->get_string());
    return names;
  }

  std::unique_ptr<Gtk::Window> m_window;
  std::unique_ptr<ObjectPicker> m_picker;
};

TEST_F(ObjectPickerTest, ListsDatabasesExpandsToClassifiersAndReturnsCheckedTables) {
  load_shop();
  initialize("");
  // The expected roots are read from the server itself, and both lists pass through the same
  // filter before they are compared.
  const auto databases = lines(sql("SHOW DATABASES"));
  Texts roots = shown();
  EXPECT_EQ(without_other_tests(roots), without_other_tests(databases));
  EXPECT_NE(std::find(roots.begin(), roots.end(), database()), roots.end());

  expand(database(), 0);
  auto tables_row = row_named("Tables", 1);
  ASSERT_TRUE(tables_row);
  ASSERT_TRUE(row_named("Views", 1));
  expand("Tables", 1);
  expand("Views", 1);
  for (const char* table : {"customers", "order_items", "orders", "products"}) {
    auto row = row_named(table, 2);
    ASSERT_TRUE(row) << table;
    EXPECT_FALSE(row->is_expandable()) << table;
  }
  ASSERT_TRUE(row_named("customer_sales", 2));

  ASSERT_TRUE(shows({"Tables", "orders", "products"}));
  // No table is checked yet, so the inconsistent mark does not come from a partial selection below
  // it. The button is also insensitive, so a click cannot check a classifier.
  auto* classifier_check = check_of("Tables");
  ASSERT_NE(classifier_check, nullptr);
  EXPECT_FALSE(classifier_check->get_sensitive());
  EXPECT_TRUE(classifier_check->get_inconsistent());

  auto* orders = check_of("orders");
  auto* products = check_of("products");
  ASSERT_NE(orders, nullptr);
  ASSERT_NE(products, nullptr);
  orders->set_active(true);
  products->set_active(true);
  Screenshot::save_png(*m_window, "object_picker");

  // In tree order. With true the picker returns string objects holding "database.table"; with
  // false it returns items from which object_of reads the meta object.
  const Texts expected = {database() + ".orders", database() + ".products"};
  EXPECT_EQ(names_of(m_picker->selected_objects(true)), expected);
  auto objects = m_picker->selected_objects(false);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(MetaItem::object_of(objects[0])->get_name(), "orders");

  // Hidden rows are not returned; their state stays on the objects.
  tables_row->set_expanded(false);
  EXPECT_TRUE(tests::iterate_until([&] { return m_picker->selected_objects(true).empty(); }));
  expand("Tables", 1);
  EXPECT_EQ(names_of(m_picker->selected_objects(true)), expected);
  ASSERT_TRUE(shows({"orders", "customers"}));
  // Asked for again, because a list view recycles its row widgets and the pointers taken before
  // the collapse may now belong to other rows.
  ASSERT_NE(check_of("orders"), nullptr);
  EXPECT_TRUE(check_of("orders")->get_active());
  EXPECT_FALSE(check_of("customers")->get_active());
}

TEST_F(ObjectPickerTest, WithADatabaseTheRootsAreItsSchemasAndAgainStartsUnchecked) {
  load_shop();
  initialize(database());
  EXPECT_EQ(shown(), Texts{database()});
  expand(database(), 0);
  EXPECT_EQ(shown(), (Texts{database(), "  Tables", "  Views"}));
  expand("Tables", 1);
  row_named("orders", 2);
  // Marks the table on its object instead of clicking a button, so no row widget has to exist.
  // selected_objects() reads the same state.
  MetaItem::object_of(row_named("orders", 2))->set_data(orvandel::model::meta::MetaObject::SELECTION, 1);
  EXPECT_EQ(m_picker->selected_objects(true).size(), 1u);

  initialize(database());
  // The tables must be visible again before the check below: hidden rows are not returned, so a
  // collapsed tree would give an empty result even if the mark had survived.
  expand(database(), 0);
  expand("Tables", 1);
  EXPECT_TRUE(m_picker->selected_objects(true).empty());
}

TEST_F(ObjectPickerTest, AFailedNameQueryShowsAnErrorAndAnEmptyPicker) {
  // With the connection closed the name query fails, yet signal_loaded must still come, or the
  // wait below would time out.
  m_connection->close();
  bool loaded = false;
  m_picker->signal_loaded().connect([&] { loaded = true; });
  m_picker->initialize(m_connection, "");
  ASSERT_TRUE(tests::iterate_until([&] { return loaded; }));
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(close_message_boxes(), 1);
  m_connection.reset();
}

}  // namespace
}  // namespace orvandel::interface::contracts::object_picker_gui_test
