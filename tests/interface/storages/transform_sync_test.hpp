#pragma once

#include <adwaita.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/switch.h>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "interface/actions/tool_actions.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/executor/thread_run_host.hpp"
#include "interface/storages/Transform/connection_pages.hpp"
#include "interface/storages/Transform/data_preview.hpp"
#include "interface/storages/Transform/field_mapping.hpp"
#include "interface/storages/Transform/options_dialog.hpp"
#include "interface/storages/Transform/output_page.hpp"
#include "interface/storages/Transform/result_page.hpp"
#include "interface/storages/Transform/schema_page.hpp"
#include "interface/storages/Transform/script_page.hpp"
#include "interface/storages/Transform/tables_page.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "interface/widgets/table_rows.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/animations.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/transform/itransform.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

// The data synchronisation wizards over a source database and a second one as the target, with
// helpers that walk them as a user does.
namespace orvandel::interface::storages::transform::transform_sync_fixture {

using widgets::TableRows;

inline int row_of(const SchemaPage& page, const std::string& name) {
  for (std::size_t i = 0; i < page.rows().shown.size(); ++i)
    if (page.rows().shown[i].name == name) return static_cast<int>(i);
  return -1;
}

class TransformSyncTest : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    if (HasFatalFailure()) return;
    m_target = m_db.database() + "_t";
    m_db.sql("DROP DATABASE IF EXISTS `" + m_target + "`; CREATE DATABASE `" + m_target + "` CHARACTER SET utf8mb4");
    m_target_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_target_connection->open(tests::test_profile(m_db.account(), m_target, "sync-gui-test"), nullptr);
  }
  void TearDown() override {
    if (m_locker) {
      if (m_held) release();
      m_locker->close();
    }
    if (wizard) wizard->destroy();
    if (m_target_connection) m_target_connection->close();
    if (!m_target.empty()) m_db.sql("DROP DATABASE IF EXISTS `" + m_target + "`");
    SqlPageTest::TearDown();
  }

  void open(TransformMode mode, int width = 1000, int height = 700) {
    wizard = new TransformAssistant(mode);
    wizard->set_server_source(m_connection);
    wizard->set_server_target(m_target_connection);
    auto& options = wizard->get_options();
    options["OPTION|SOURCE|DATABASE"] = m_db.database();
    options["OPTION|TARGET|DATABASE"] = m_target;
    wizard->output_page->set_start_delay(10);
    wizard->set_default_size(width, height);
    wizard->present();
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(wizard->gobj())));
  }
  // The connection pages are theirs to test: the walk starts on the page after them.
  void jump(unsigned index) {
    wizard->page_changed_handler(index);
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_position() == index; }));
  }
  void next(unsigned expected) {
    tests::click(GTK_WIDGET(wizard->button_next.gobj()));
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_position() == expected; }));
  }
  // Back or Next pressed with the pointer, until the page at `expected` is shown.
  void press(Gtk::Button& button, unsigned expected) {
    ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(button.gobj())));
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_position() == expected; }));
  }
  // From the table mapping to the end of the run, every Next pressed with the pointer; `meanwhile`
  // runs once the comparison is shown.
  void walk_to_the_end(const std::function<void()>& meanwhile = {}) {
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->tables_page->get_is_completed(); }));
    press(wizard->button_next, 3);
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->result_page->get_is_completed(); }));
    if (meanwhile) meanwhile();
    press(wizard->button_next, 4);
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->script_page->get_is_completed(); }));
    press(wizard->button_next, 5);
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->output_page->get_finished(); }, std::chrono::seconds(60)));
  }
  void back(unsigned expected) {
    tests::click(GTK_WIDGET(wizard->button_back.gobj()));
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_position() == expected; }));
  }
  void run_output() {
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->output_page->get_finished(); }, std::chrono::seconds(60)));
    EXPECT_EQ(wizard->get_transformer()->get_progress()->error, 0u) << wizard->output_page->get_messages();
  }
  // The statement's output in `database`, with both databases' names made the same.
  std::string shown(const std::string& database, const std::string& statement) {
    return shown_text(m_db.sql("USE `" + database + "`; " + statement));
  }
  std::string shown_text(std::string text) const {
    for (const auto& name : {m_target, m_db.database()})
      for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at))
        text.replace(at, name.size(), "DB");
    return text;
  }

  // Keeps the target connection busy on its worker, waiting for a lock another session holds, until
  // release(): whatever the wizard asks of the target meanwhile waits for its answer.
  void hold_target() {
    if (!m_locker) {
      m_locker = vossa::supports::database::mysql::MySQLConnection::create();
      m_locker->open(tests::test_profile(m_db.account(), m_target, "sync-hold"), nullptr);
    }
    m_lock = "'hold-" + m_target + "'";
    ASSERT_EQ(m_locker->execute_as_scalar("SELECT GET_LOCK(" + m_lock + ", 0)")->to_string(), "1");
    m_held = true;
    m_target_connection->execute_no_query_async("DO GET_LOCK(" + m_lock + ", 30), RELEASE_LOCK(" + m_lock + ")",
                                                [this](const auto&) { m_held = false; });
    // The statement is on its way once the server lists it.
    ASSERT_TRUE(tests::iterate_until([&] {
      return m_locker
                 ->execute_as_scalar(
                     "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'DO %' "
                     "AND LOCATE(" +
                     m_lock + ", INFO) > 0")
                 ->to_string() != "0";
    }));
  }
  void release() {
    m_locker->execute_no_query("DO RELEASE_LOCK(" + m_lock + ")");
    ASSERT_TRUE(tests::iterate_until([&] { return !m_held; }));
  }
  // What a page shows while it waits: not complete, Back held, and the main loop turning (it runs
  // dry, so what the page asked has gone to the held connection, not blocked the loop).
  void expect_waiting(BasePage& page) {
    EXPECT_TRUE(tests::settle(std::chrono::seconds(5)));
    EXPECT_TRUE(m_held);
    EXPECT_FALSE(page.get_is_completed());
    EXPECT_FALSE(wizard->button_back.get_sensitive()) << "going back would change what is being read";
  }

  // A new table `carriers` in the source with a key to it from `orders`, whose target rows say
  // `carrier_id` (7, NULL, 8, then `more`) though the target has no carriers.
  void carriers_and_orders(const std::string& more = "") {
    m_db.sql(
        "CREATE TABLE carriers (id INT PRIMARY KEY, name VARCHAR(20));"
        "CREATE TABLE orders (id INT PRIMARY KEY, carrier_id INT NULL,"
        " CONSTRAINT fk_orders_carrier FOREIGN KEY (carrier_id) REFERENCES carriers (id));");
    m_db.sql("USE `" + m_target +
             "`; CREATE TABLE orders (id INT PRIMARY KEY, carrier_id INT NULL);"
             "INSERT INTO orders VALUES (1, 7), (2, NULL), (3, 8)" +
             more + ";");
  }
  // The structure wizard with the objects `names` ticked, on its script page once it is generated.
  void script_of(std::initializer_list<const char*> names) {
    open(TransformMode::SynchronizeStructure);
    jump(2);
    auto* page = dynamic_cast<SchemaPage*>(wizard->get_current_page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(tests::iterate_until([&] { return page->get_is_completed(); }));
    for (const char* name : names) page->set_selected(row_of(*page, name), true);
    next(3);
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->script_page->get_is_completed(); }));
  }

  // From the table mapping on, with the people pair keyed by code and full_name mapped to name:
  // the counts, the run keeping the target's own ids, and the mapped columns equal after it.
  void run_mapped_people() {
    next(3);
    auto* result = wizard->result_page;
    ASSERT_TRUE(tests::iterate_until([&] { return result->get_is_completed(); }));
    ASSERT_EQ(result->table->get_n_rows(), 1u);
    auto row = result->table->get_row(0);
    EXPECT_EQ(TableRows::text(*row, ResultPage::UPDATE), "2");
    EXPECT_EQ(TableRows::text(*row, ResultPage::INSERT), "1");
    EXPECT_EQ(TableRows::text(*row, ResultPage::DELETE), "1");
    next(4);
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->script_page->get_is_completed(); }));
    next(5);
    run_output();
    EXPECT_EQ(m_db.sql("SELECT GROUP_CONCAT(id ORDER BY code) FROM `" + m_target + "`.people WHERE code <> 'd'"),
              "10,20,30\n");
    auto checksum = [&](const std::string& database, const char* column) {
      m_db.sql("CREATE TABLE `" + database + "`.mapped AS SELECT code, " + column + " AS name FROM `" + database +
               "`.people");
      std::string text = m_db.sql("CHECKSUM TABLE `" + database + "`.mapped");
      return text.substr(text.find('\t') + 1);
    };
    EXPECT_EQ(checksum(m_target, "name"), checksum(m_db.database(), "full_name"));
  }

  std::string m_target;
  std::shared_ptr<vossa::contracts::database::IConnection> m_target_connection;
  TransformAssistant* wizard = nullptr;
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_locker;
  std::string m_lock;
  bool m_held = false;
};

}  // namespace orvandel::interface::storages::transform::transform_sync_fixture
