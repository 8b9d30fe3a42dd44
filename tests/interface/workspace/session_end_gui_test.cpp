// A workspace whose session holds a transaction open is closed in the running application, by its
// tab's close or the window's close: the question comes, Cancel keeps everything as it was, Commit
// stores what the transaction wrote and Roll Back undoes it. A second session judges.
#include <adwaita.h>

#include <functional>
#include <string>

#include <unistd.h>

#include "interface/repository/repository_pane.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workspace/workspace.hpp"
#include "tests/interface/app/app_server_fixture.hpp"
#include "tests/interface/app/test_application.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::workspace::session_end_gui_test {
namespace {

using tests::iterate_until;

class SessionEndGui : public tests::AppServerTest {
protected:
  SessionEndGui() : AppServerTest("ot_ends") {}
  std::string database_sql() const override { return "CREATE TABLE items (id INT PRIMARY KEY) ENGINE=InnoDB"; }
  // The workspace of the test's database in the running application, its session in a transaction
  // that wrote row `id`; null when it did not get there.
  Workspace* open_writing(workbench::Workbench& window, int id) {
    auto* workspace = open_workspace(window, "Ends", 1200, 800);
    if (!workspace) return nullptr;
    auto connection = workspace->get_connection();
    connection->execute_no_query("START TRANSACTION");
    connection->execute_no_query("INSERT INTO `" + m_db + "`.items VALUES (" + std::to_string(id) + ")");
    return workspace;
  }
  // Presses the question's button for `response` (labelled `label`) through the display once it
  // shows; its heading, or "" when none came or the press could not be sent.
  static std::string answer(const char* response, const char* label) {
    AdwMessageDialog* dialog = nullptr;
    iterate_until(
        [&] {
          GListModel* windows = gtk_window_get_toplevels();
          for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
            auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
            g_object_unref(window);
            if (ADW_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(window) &&
                adw_message_dialog_has_response(ADW_MESSAGE_DIALOG(window), response))
              dialog = ADW_MESSAGE_DIALOG(window);
          }
          return dialog != nullptr;
        },
        std::chrono::seconds(20));
    if (!dialog) return "";
    std::string heading = adw_message_dialog_get_heading(dialog);
    GtkWidget* button = tests::find_button(GTK_WIDGET(dialog), label);
    if (!button || !tests::laid_out(GTK_WIDGET(dialog)) || !tests::pointer_click(button)) return "";
    return heading;
  }
  // Presses the close button of the workspace's tab, shown on the selected tab.
  static bool press_tab_close(workbench::Workbench& window) {
    GtkWidget* close = nullptr;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
      if (!close && GTK_IS_BUTTON(widget) && gtk_widget_has_css_class(widget, "tab-close-button") &&
          gtk_widget_get_mapped(widget) && gtk_widget_get_child_visible(widget))
        close = widget;
      for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        walk(child);
    };
    iterate_until([&] {
      close = nullptr;
      walk(GTK_WIDGET(window.gobj()));
      return close != nullptr;
    });
    return close && tests::pointer_click(close);
  }
  std::string stored() {
    auto result = tests::run_client(m_account, m_db, "SELECT GROUP_CONCAT(id ORDER BY id) FROM items");
    return result.ok ? result.output : result.error;
  }
};

TEST_F(SessionEndGui, ClosingAWorkspaceOrTheWindowAsksAboutTheOpenTransaction) {
  int status = run([&](tests::TestApplication& app) {
    auto* window = app.get_workbench();
    window->set_default_size(1200, 800);

    // The tab's close button: Cancel keeps the workspace and its transaction, Roll Back undoes it.
    auto* workspace = open_writing(*window, 1);
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(press_tab_close(*window));
    EXPECT_EQ(answer("cancel", "Cancel"), "Commit the open transaction?");
    tests::settle();
    EXPECT_EQ(window->get_open_workspaces().size(), 1u);
    EXPECT_TRUE(workspace->get_connection()->transaction_status().open);
    EXPECT_EQ(stored(), "NULL\n");
    ASSERT_TRUE(press_tab_close(*window));
    EXPECT_EQ(answer("rollback", "Roll Back"), "Commit the open transaction?");
    EXPECT_TRUE(iterate_until([&] { return window->get_open_workspaces().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(stored(), "NULL\n");

    // The window's close: Cancel keeps the window, Commit stores the row and the window closes.
    ASSERT_NE(open_writing(*window, 2), nullptr);
    gtk_window_close(GTK_WINDOW(window->gobj()));
    EXPECT_EQ(answer("cancel", "Cancel"), "Commit the open transaction?");
    tests::settle();
    EXPECT_TRUE(window->get_visible());
    EXPECT_EQ(stored(), "NULL\n");
    gtk_window_close(GTK_WINDOW(window->gobj()));
    EXPECT_EQ(answer("commit", "Commit"), "Commit the open transaction?");
    EXPECT_TRUE(iterate_until([&] { return !window->get_visible(); }, std::chrono::seconds(20)));
    EXPECT_EQ(stored(), "2\n");
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace orvandel::interface::workspace::session_end_gui_test
