#pragma once

#include <memory>
#include <string>
#include <vector>

#include <adwaita.h>

#include <gtkmm/entry.h>
#include <gtkmm/notebook.h>

#include "interface/app/features.hpp"
#include "interface/dialogs/input_dialog.hpp"
#include "interface/objects/editors/object_editor.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/workspace/page_registry.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::tests {

// The object editors against the test server: the designer's tables in the test's database (and a
// second database "<test>_ref" that a foreign key refers to), the application's page kinds (each
// editor with its command group), and the DDL each save sends, read from the connection's log.
class EditorTest : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ensure_gtk()) << "No display: GUI tests need DISPLAY (scripts/test starts Xvfb).";
    m_log = std::make_unique<ServerLog>();
    vossa::foundation::Services::register_type<interface::setting::UserSetting, interface::setting::UserSetting>();
    load_sql_file(std::string(ORVANDEL_SOURCE_DIR) + "/tests/support/sql/designer.sql");
    sql("CREATE DATABASE `" + ref_database() + "`");
    run_client(account(), ref_database(),
               "CREATE TABLE `parent` (`code` CHAR(4) NOT NULL, `name` VARCHAR(30), PRIMARY KEY (`code`)) "
               "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci; INSERT INTO `parent` VALUES ('A1', "
               "'first'), ('B2', 'second');");
    sql("CREATE TABLE `child` (`id` INT NOT NULL, `parent_code` CHAR(4) NOT NULL, PRIMARY KEY (`id`), "
        "KEY `ix_parent` (`parent_code`), CONSTRAINT `fk_parent` FOREIGN KEY (`parent_code`) REFERENCES `" +
        ref_database() +
        "`.`parent` (`code`) ON UPDATE CASCADE) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 "
        "COLLATE=utf8mb4_unicode_ci; "
        "INSERT INTO `child` VALUES (1, 'A1'), (2, 'B2');");
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(test_profile(account(), database(), m_log->uuid()), nullptr);
    m_workspace = std::make_unique<TestWorkspace>(m_connection);
    m_workspace->window().set_default_size(1100, 700);
    interface::app::Features::register_page_types(interface::workspace::PageRegistry::get_default());
    // The application's own icons, as the application adds them at start-up.
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), "/app/icons");
    m_workspace->window().present();
    // Message boxes and presses go over it.
    ASSERT_TRUE(laid_out(GTK_WIDGET(m_workspace->window().gobj())));
  }
  void TearDown() override {
    ServerGuiTestCloser::close_message_boxes();
    m_workspace.reset();
    settle();
    if (m_connection) m_connection->close();
    // The test database's child table still refers to the parent in the second database, and the
    // server refuses to drop a referenced table while it checks foreign keys.
    auto dropped =
        run_client(account(), "", "SET foreign_key_checks = 0; DROP DATABASE IF EXISTS `" + ref_database() + "`");
    EXPECT_TRUE(dropped.ok) << dropped.error;
    m_log.reset();
    ServerTest::TearDown();
  }

  std::string ref_database() const { return database() + "_ref"; }

  // Opens an editor page and waits until it has loaded its object.
  template <class T>
  T& open(const std::string& type, const std::string& title, const std::string& object, const std::string& extend = "",
          const std::string& database_name = "") {
    const std::string db = database_name.empty() ? database() : database_name;
    auto* page =
        dynamic_cast<T*>(m_workspace->build_page(interface::contracts::ide::PageType::of<T>(type), title,
                                                 "orvandel-object-table", db, db, object, extend, false, false));
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(iterate_until([&] { return page->get_ready(); }, std::chrono::seconds(20)));
    return *page;
  }

  // Saves and waits for the end of the save; the error's message, or "".
  std::string save(interface::objects::ObjectEditor& editor) { return save_as(editor, ""); }
  // Saves, answering the name prompt with `name` unless it is empty.
  std::string save_as(interface::objects::ObjectEditor& editor, const std::string& name) {
    // Kept alive by the callback: one that comes after this gave up finds it, not a dead stack,
    // and leaves the editor, which may be gone by then, alone.
    struct Saving {
      bool done = false;
      bool waiting = true;
      std::string error;
    };
    auto saving = std::make_shared<Saving>();
    struct StopWaiting {
      Saving& saving;
      ~StopWaiting() { saving.waiting = false; }
    } stop_waiting{*saving};
    editor.save_async([saving, &editor](const auto& result) {
      if (!saving->waiting) return;
      try {
        editor.save_finish(result);
      } catch (const Glib::Error& e) {
        saving->error = e.what();
      }
      saving->done = true;
    });
    if (!name.empty()) {
      EXPECT_TRUE(iterate_until([] { return find_window("OrvandelInputDialog") != nullptr; }));
      auto* dialog =
          dynamic_cast<interface::dialogs::InputDialog*>(Glib::wrap(GTK_WIDGET(find_window("OrvandelInputDialog"))));
      if (!dialog) return "no prompt";
      dialog->entry_user_text.set_text(name);
      click(find_button(GTK_WIDGET(dialog->gobj()), "Save"));
    }
    EXPECT_TRUE(iterate_until([&] { return saving->done && editor.get_ready() && !editor.get_saving(); },
                              std::chrono::seconds(20)));
    return saving->error;
  }

  // The DDL statements the connection logged since `from` lines.
  std::vector<std::string> ddl_since(std::size_t from) const {
    std::vector<std::string> found;
    auto messages = m_log->messages();
    for (std::size_t i = from; i < messages.size(); ++i) {
      const auto& line = messages[i];
      for (const char* word : {"SQL: ALTER", "SQL: CREATE", "SQL: DROP", "SQL: RENAME"})
        if (line.rfind(word, 0) == 0) found.push_back(line);
    }
    return found;
  }
  std::size_t log_size() const { return m_log->messages().size(); }

  std::string show_create(const std::string& kind, const std::string& name, const std::string& db = "") {
    auto result = run_client(account(), db.empty() ? database() : db, "SHOW CREATE " + kind + " " + name);
    EXPECT_TRUE(result.ok) << result.error;
    return result.output;
  }

  // The headings and the bodies of the message boxes on screen.
  static std::vector<std::string> message_headings() { return message_texts(adw_message_dialog_get_heading); }
  static std::vector<std::string> message_bodies() { return message_texts(adw_message_dialog_get_body); }
  static std::vector<std::string> message_texts(const char* (*text)(AdwMessageDialog*)) {
    std::vector<std::string> texts;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
      auto* window = GTK_WIDGET(g_list_model_get_item(toplevels, i));
      if (ADW_IS_MESSAGE_DIALOG(window)) texts.push_back(text(ADW_MESSAGE_DIALOG(window)));
      g_object_unref(window);
    }
    return texts;
  }

  // The cell widgets of type T under `root` that edit `object`, in the order they show.
  template <class T> static std::vector<T*> cells_of(Gtk::Widget& root, const model::meta::MetaObject& object) {
    std::vector<T*> found;
    collect<T>(root, object, found);
    return found;
  }
  // The grid cells of `object` that show text until they are edited, in the order they show.
  static std::vector<interface::objects::MetaCell*> text_cells_of(Gtk::Widget& root,
                                                                  const model::meta::MetaObject& object) {
    return cells_of<interface::objects::MetaCell>(root, object);
  }
  // Clicks a grid cell, as a user does, and returns the editing widget that came in its place.
  template <class T = Gtk::Entry> static T* edit(interface::objects::MetaCell& cell) {
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(cell.gobj()));
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
      auto* controller = g_list_model_get_item(controllers, i);
      if (GTK_IS_GESTURE_CLICK(controller)) g_signal_emit_by_name(controller, "pressed", 1, 1.0, 1.0);
      g_object_unref(controller);
    }
    g_object_unref(controllers);
    EXPECT_TRUE(cell.editing());
    auto* editor = dynamic_cast<T*>(cell.get_editor());
    EXPECT_NE(editor, nullptr);
    return editor;
  }
  // Clicks the text cell at `index` of `object`'s row.
  template <class T = Gtk::Entry>
  static T* edit(Gtk::Widget& root, const model::meta::MetaObject& object, std::size_t index) {
    auto cells = text_cells_of(root, object);
    EXPECT_LT(index, cells.size());
    return index < cells.size() ? edit<T>(*cells[index]) : nullptr;
  }

  // The first top-level window whose type is `type_name` ("OrvandelInputDialog"), or null.
  static GtkWindow* find_window(const std::string& type_name) {
    GListModel* toplevels = gtk_window_get_toplevels();
    GtkWindow* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(toplevels) && !found; ++i) {
      auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
      // gtkmm names the types of its classes with a prefix.
      const std::string name = G_OBJECT_TYPE_NAME(window);
      const bool named = name == type_name || name == "gtkmm__CustomObject_" + type_name;
      if (named && gtk_widget_get_visible(GTK_WIDGET(window))) found = window;
      g_object_unref(window);
    }
    return found;
  }
  // Answers the message box on screen with `response`.
  static bool answer(const std::string& response) {
    auto* dialog = find_window("AdwMessageDialog");
    if (!dialog) return false;
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(dialog), response.c_str());
    return true;
  }
  // Runs the "group.action" command of the page in front.
  void activate(const char* action) {
    auto* page = dynamic_cast<Gtk::Widget*>(m_workspace->get_worksheet());
    ASSERT_NE(page, nullptr);
    gtk_widget_activate_action(GTK_WIDGET(page->gobj()), action, nullptr);
  }

  std::unique_ptr<ServerLog> m_log;
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_connection;
  std::unique_ptr<TestWorkspace> m_workspace;

private:
  struct ServerGuiTestCloser : ServerGuiTest {
    using ServerGuiTest::close_message_boxes;
  };

  template <class T>
  static void collect(Gtk::Widget& widget, const model::meta::MetaObject& object, std::vector<T*>& found) {
    if (auto* cell = dynamic_cast<T*>(&widget)) {
      if (interface::objects::MetaCells::object_of(*cell).get() == &object) found.push_back(cell);
      return;
    }
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
      collect<T>(*child, object, found);
  }
};

}  // namespace orvandel::tests
