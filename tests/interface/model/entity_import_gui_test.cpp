// Tables and views of the test server imported into a model: the dialog lists the server's
// databases, the schema tree reads its objects, and the diagram lays them out with their relations.
#include "interface/model/entity_dialog.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/switch.h>

#include "interface/business/connection_manager.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/table.hpp"
#include "interface/model/view.hpp"
#include "interface/setting/server_setting.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/interface/model/model_support.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::interface::model::entity_import_gui_test {
namespace {

using contracts::MetaItem;

// The picture helper of the GUI tests, for a test against the server.
struct Pictures : tests::GuiTest {
  using GuiTest::save_png;
};

class EntityImportGui : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    ServerGuiTest::SetUp();
    if (HasFatalFailure()) return;
    // A database whose name holds "temp": it is a schema like any other.
    m_attempts = database().substr(0, 40) + "_attempts";
    sql("CREATE DATABASE `" + m_attempts + "`");
    sql("USE `" + m_attempts +
        "`; "
        "CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(40)); "
        "CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, parent_id INT, "
        "  FOREIGN KEY (customer_id) REFERENCES customers (id), FOREIGN KEY (parent_id) REFERENCES orders (id)); "
        "CREATE TABLE audit (id INT); "
        "CREATE VIEW big_orders AS SELECT id FROM orders");
    m_servers = setting::ServerSetting::create();
    m_servers->append(tests::test_profile(account(), m_attempts, "import-" + database()), "", "");
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_instance<setting::ServerSetting>(m_servers);
    pages = std::make_unique<tests::ModelPages>();
  }
  void TearDown() override {
    pages.reset();
    tests::settle();
    close_message_boxes();
    if (!m_attempts.empty()) sql("DROP DATABASE IF EXISTS `" + m_attempts + "`");
    ServerGuiTest::TearDown();
  }

  // The dialog with the test server opened and the database chosen.
  EntityDialog* open_dialog() {
    auto* dialog = helpers::present_owned(new EntityDialog());
    EXPECT_TRUE(
        tests::iterate_until([&] { return !dialog->is_busy() && dialog->get_database_names()->get_n_items() > 0; },
                             std::chrono::seconds(20)));
    auto names = dialog->get_database_names();
    for (guint i = 0; i < names->get_n_items(); ++i)
      if (names->get_string(i).raw() == m_attempts) dialog->get_databases().set_selected(i);
    EXPECT_TRUE(tests::iterate_until([&] { return !dialog->is_busy() && dialog->get_tree(); }));
    return dialog;
  }

  std::string m_attempts;
  std::shared_ptr<setting::ServerSetting> m_servers;
  std::unique_ptr<tests::ModelPages> pages;
};

TEST_F(EntityImportGui, ImportedTablesAppearWithTheirRelations) {
  auto& page = pages->open("Model");
  EntityDialog* dialog = open_dialog();
  auto names = dialog->get_database_names();
  std::vector<std::string> listed;
  for (guint i = 0; i < names->get_n_items(); ++i) listed.push_back(names->get_string(i).raw());
  EXPECT_NE(std::find(listed.begin(), listed.end(), m_attempts), listed.end());
  auto tree = dialog->get_tree();
  ASSERT_EQ(tree->get_n_items(), 1u);
  auto schema_row = tree->get_row(0);
  EXPECT_EQ(MetaItem::object_of(schema_row)->get_name(), m_attempts);

  // Switched on before it is opened, the schema passes its state to its objects once they are read.
  dialog->switch_row(schema_row, true);
  schema_row->set_expanded(true);
  ASSERT_TRUE(tests::iterate_until([&] { return !dialog->is_busy() && tree->get_n_items() == 5; }));
  std::vector<std::string> entities;
  for (guint i = 1; i < tree->get_n_items(); ++i) entities.push_back(MetaItem::object_of(tree->get_row(i))->get_name());
  EXPECT_EQ(entities, (std::vector<std::string>{"audit", "customers", "orders", "big_orders"}));
  // Switching one table off switches its schema off; the others keep their state.
  dialog->switch_row(tree->get_row(1), false);
  EXPECT_EQ(MetaItem::object_of(schema_row)->get_data("SELECTION"), 0);
  EXPECT_EQ(MetaItem::object_of(tree->get_row(2))->get_data("SELECTION"), 1);
  Pictures::save_png(*dialog, "model-entity-dialog");

  bool imported = false;
  dialog->get_dataset_async([&](const auto& result) {
    page.get_diagram().import_from_model(dialog->get_dataset_finish(result));
    imported = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return imported; }, std::chrono::seconds(20)));
  dialog->close();

  const auto& nodes = *page.get_diagram().get_nodes();
  std::vector<std::string> tables, views, relations;
  for (const auto& node : nodes) {
    if (auto table = std::dynamic_pointer_cast<Table>(node)) {
      tables.push_back(table->get_name());
      EXPECT_EQ(table->get_schema(), m_attempts);
      EXPECT_FALSE(table->get_columns().empty()) << table->get_name();
    } else if (std::dynamic_pointer_cast<View>(node)) {
      views.push_back(node->get_name());
    } else if (auto relation = std::dynamic_pointer_cast<model::Relation>(node)) {
      relations.push_back(relation->get_entity_source() + "->" + relation->get_entity_target() + " " +
                          relation->get_field_source());
      EXPECT_FALSE(relation->get_points().empty());
    }
  }
  EXPECT_EQ(tables, (std::vector<std::string>{"customers", "orders"}));
  EXPECT_EQ(views, (std::vector<std::string>{"big_orders"}));
  std::sort(relations.begin(), relations.end());
  EXPECT_EQ(relations, (std::vector<std::string>{"orders->customers customer_id", "orders->orders parent_id"}));
  EXPECT_TRUE(page.get_dirty());
  // The first row starts at the free spot of an empty model.
  EXPECT_EQ(nodes.back()->get_top(), 50);
  Pictures::save_png(pages->window(), "model-imported");
}

// A switch turned in a list scrolled down leaves the list where it was, and two switches pressed one
// after the other are each turned once.
TEST_F(EntityImportGui, ASwitchTurnedInAScrolledListKeepsItsPlace) {
  std::string tables;
  for (int i = 0; i < 60; ++i) tables += "CREATE TABLE t" + std::to_string(100 + i) + " (id INT); ";
  sql("USE `" + m_attempts + "`; " + tables);
  EntityDialog* dialog = open_dialog();
  auto tree = dialog->get_tree();
  ASSERT_EQ(tree->get_n_items(), 1u);
  tree->get_row(0)->set_expanded(true);
  ASSERT_TRUE(tests::iterate_until([&] { return !dialog->is_busy() && tree->get_n_items() == 65; }));
  std::function<void(Gtk::Widget&, std::vector<Gtk::Widget*>&, GType)> collect =
      [&](Gtk::Widget& widget, std::vector<Gtk::Widget*>& found, GType type) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(widget.gobj(), type)) found.push_back(&widget);
        for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
          collect(*child, found, type);
      };
  std::vector<Gtk::Widget*> scrolled;
  collect(*dialog, scrolled, GTK_TYPE_SCROLLED_WINDOW);
  ASSERT_FALSE(scrolled.empty());
  auto adjustment = dynamic_cast<Gtk::ScrolledWindow*>(scrolled.back())->get_vadjustment();
  ASSERT_TRUE(tests::iterate_until([&] { return adjustment->get_upper() > adjustment->get_page_size() * 2; }));
  // A whole pixel, as a wheel scrolls: the list puts a fraction to a whole pixel itself and binds
  // its rows anew, which would take the switches found from under the presses.
  adjustment->set_value(std::floor(adjustment->get_upper() / 2));
  tests::settle();
  const double place = adjustment->get_value();
  // The switches wholly inside the list's window, top to bottom.
  auto shown_switches = [&] {
    std::vector<Gtk::Widget*> found, inside;
    collect(*dialog, found, GTK_TYPE_SWITCH);
    for (auto* widget : found) {
      graphene_point_t at{0, 0}, in{0, 0};
      if (!widget->get_mapped() || !widget->get_visible() || widget->get_height() <= 0 ||
          !gtk_widget_compute_point(widget->gobj(), scrolled.back()->gobj(), &at, &in))
        continue;
      if (in.y > 40 && in.y + widget->get_height() < scrolled.back()->get_height()) inside.push_back(widget);
    }
    std::sort(inside.begin(), inside.end(), [&](Gtk::Widget* a, Gtk::Widget* b) {
      graphene_point_t at{0, 0}, pa{0, 0}, pb{0, 0};
      const bool placed = gtk_widget_compute_point(a->gobj(), scrolled.back()->gobj(), &at, &pa) &&
                          gtk_widget_compute_point(b->gobj(), scrolled.back()->gobj(), &at, &pb);
      return placed && pa.y < pb.y;
    });
    return inside;
  };
  // On a busy machine the list view may still bind its rows anew after the scroll, and a switch
  // found goes unmapped (no press is sent then): the switches are taken once the same ones have stood
  // in place for a frame, and found again for a press that could not be sent.
  std::vector<Gtk::Widget*> switches;
  auto standing = [&] {
    std::vector<Gtk::Widget*> before;
    return tests::iterate_until([&] {
      before = std::exchange(switches, shown_switches());
      return switches.size() >= 4 && switches == before;
    });
  };
  auto press = [&](std::size_t index) {
    for (int attempt = 0; attempt < 3; ++attempt)
      if (standing() && tests::pointer_click(switches[index]->gobj())) return true;
    return false;
  };
  auto selected = [&] {
    int on = 0;
    for (guint i = 1; i < tree->get_n_items(); ++i) on += MetaItem::object_of(tree->get_row(i))->get_data("SELECTION");
    return on;
  };
  ASSERT_TRUE(press(1)) << tests::last_press_trace();
  ASSERT_TRUE(press(3)) << tests::last_press_trace();
  ASSERT_TRUE(tests::iterate_until([&] { return selected() == 2; })) << selected();
  tests::settle();
  EXPECT_EQ(selected(), 2);
  EXPECT_EQ(adjustment->get_value(), place);
  ASSERT_TRUE(standing()) << switches.size() << " switches shown";
  EXPECT_TRUE(dynamic_cast<Gtk::Switch*>(switches[1])->get_active());
  EXPECT_TRUE(dynamic_cast<Gtk::Switch*>(switches[3])->get_active());
  EXPECT_FALSE(dynamic_cast<Gtk::Switch*>(switches[2])->get_active());
  dialog->close();
}

// The page's Import button opens the dialog at the first press, and its Save brings the switched-on
// table into the model.
TEST_F(EntityImportGui, TheImportButtonOpensTheDialogAtTheFirstPress) {
  auto& page = pages->open("Model");
  GtkWidget* button = tests::find_button(GTK_WIDGET(page.gobj()), "Import");
  ASSERT_NE(button, nullptr);
  auto shown_dialog = []() -> EntityDialog* {
    for (auto* window : Gtk::Window::list_toplevels())
      if (auto* dialog = dynamic_cast<EntityDialog*>(window); dialog && dialog->get_visible()) return dialog;
    return nullptr;
  };
  ASSERT_TRUE(tests::pointer_click(button)) << tests::last_press_trace();
  EntityDialog* dialog = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] { return (dialog = shown_dialog()) != nullptr; }))
      << "the first press opened nothing: " << tests::last_press_trace();
  ASSERT_TRUE(tests::iterate_until(
      [&] { return !dialog->is_busy() && dialog->get_database_names()->get_n_items() > 0; }, std::chrono::seconds(20)));
  auto names = dialog->get_database_names();
  for (guint i = 0; i < names->get_n_items(); ++i)
    if (names->get_string(i).raw() == m_attempts) dialog->get_databases().set_selected(i);
  ASSERT_TRUE(tests::iterate_until([&] { return !dialog->is_busy() && dialog->get_tree(); }));
  auto tree = dialog->get_tree();
  tree->get_row(0)->set_expanded(true);
  ASSERT_TRUE(tests::iterate_until([&] { return !dialog->is_busy() && tree->get_n_items() == 5; }));
  dialog->switch_row(tree->get_row(2), true);  // customers
  GtkWidget* save = tests::find_button(GTK_WIDGET(dialog->gobj()), "Save");
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(tests::pointer_click(save)) << tests::last_press_trace();
  ASSERT_TRUE(tests::iterate_until([&] { return !page.get_diagram().get_nodes()->empty(); }, std::chrono::seconds(20)));
  auto table = std::dynamic_pointer_cast<Table>(page.get_diagram().get_nodes()->front());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->get_name(), "customers");
}

TEST_F(EntityImportGui, ALargeSchemaIsLaidOutWithinWhatAnExportCanDraw) {
  auto& page = pages->open("Model");
  auto database = ::orvandel::model::meta::MetaDatabase::create_with_name("big");
  auto schema = database->append("big");
  for (int i = 0; i < 900; ++i)
    schema->get_tables().push_back(
        ::orvandel::model::meta::MetaTable::create_with_names("big", "big", "t" + std::to_string(i)));
  page.get_diagram().import_from_model(database);
  const auto rect = page.get_diagram().get_canvas().document_rectangle();
  EXPECT_LT(rect.width + 20, 32767);
  EXPECT_LT(rect.height + 20, 32767);
}

}  // namespace
}  // namespace orvandel::interface::model::entity_import_gui_test
