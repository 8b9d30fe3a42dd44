// A model page of the application, reached as a user reaches it: the workspace's Model button, then
// the page's Import button, each pressed through the display.
#include <unistd.h>

#include <gtkmm/window.h>

#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/model/canvas.hpp"
#include "interface/model/diagram.hpp"
#include "interface/model/entity_dialog.hpp"
#include "interface/model/model_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "interface/workspace/workspace.hpp"
#include "tests/interface/app/application_test_support.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"

namespace orvandel::interface::app::model_import_focus_gui_test {
namespace {

// The first visible widget below `root` whose tooltip reads `tooltip`.
GtkWidget* with_tooltip(GtkWidget* root, const std::string& tooltip) {
  // The root itself is tried before its children, depth first. The text is null for a widget
  // without a tooltip, and gtk_widget_is_visible also asks the parents, so a match inside a hidden
  // part is passed over.
  const char* text = gtk_widget_get_tooltip_text(root);
  if (text && tooltip == text && gtk_widget_is_visible(root)) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (GtkWidget* found = with_tooltip(child, tooltip)) return found;
  return nullptr;
}

// The page opens the dialog by itself and hands out no pointer, so it is looked for among the
// toplevel windows. Null means none is shown yet, which lets the caller poll.
model::EntityDialog* shown_dialog() {
  for (auto* window : Gtk::Window::list_toplevels())
    if (auto* dialog = dynamic_cast<model::EntityDialog*>(window); dialog && dialog->get_visible()) return dialog;
  return nullptr;
}

// The first press on a new model page's Import button opens the import dialog.
TEST_F(Application, TheModelPagesImportButtonAnswersTheFirstPress) {
  auto account = tests::test_server_account();
  if (!account) GTEST_SKIP() << tests::no_server_message;
  // The process id keeps two test runs on one server from dropping each other's database.
  const std::string db = "ot_model_" + std::to_string(getpid());
  ASSERT_TRUE(tests::run_client(*account, "",
                                "DROP DATABASE IF EXISTS `" + db + "`; CREATE DATABASE `" + db + "`; USE `" + db +
                                    "`; CREATE TABLE items (id INT PRIMARY KEY)")
                  .ok);
  // A shared pointer made with a deleter calls it even though it holds null, so the database is
  // dropped whichever way the test is left, a failed ASSERT included. It captures account and db,
  // which are declared earlier and so outlive it.
  std::shared_ptr<void> dropped(nullptr, [&](void*) { tests::run_client(*account, "", "DROP DATABASE `" + db + "`"); });
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    auto server = saved_profile("Modelled", *account);
    server->set_initial(db);
    bool opened = false;
    window->get_starter()->open_server(server, false, [&] { opened = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return opened && window->get_workspace(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(tests::focus_window(GTK_WIDGET(window->gobj())));
    auto* workspace = dynamic_cast<workspace::Workspace*>(window->get_workspace());
    ASSERT_NE(workspace, nullptr);
    GtkWidget* model_button = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] {
      model_button = with_tooltip(GTK_WIDGET(workspace->get_toolbar().gobj()), "Entity relationship diagram");
      return model_button && gtk_widget_get_mapped(model_button);
    }));
    // The number of pages before the press is kept, since the new page is recognised by the list
    // growing by one and is then taken from its end.
    const auto pages = workspace->get_worksheets().size();
    ASSERT_TRUE(tests::pointer_click(model_button)) << tests::last_press_trace();
    ASSERT_TRUE(tests::iterate_until([&] { return workspace->get_worksheets().size() == pages + 1; }))
        << (tests::shown_message_box() ? adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(tests::shown_message_box()))
                                       : "no page, no message");
    auto* page = dynamic_cast<Gtk::Widget*>(workspace->get_worksheets().back());
    ASSERT_NE(page, nullptr);
    GtkWidget* import = nullptr;
    // A press through the display lands on a place, not on a widget, so the button must be mapped
    // and the window laid out before it is aimed at.
    ASSERT_TRUE(tests::iterate_until([&] {
      import = tests::find_button(GTK_WIDGET(page->gobj()), "Import");
      return import && gtk_widget_get_mapped(import) && tests::laid_out(GTK_WIDGET(window->gobj()));
    }));
    // A press on the drawing first, as a user looking at the new model does.
    auto& canvas = dynamic_cast<model::ModelView*>(page)->get_diagram().get_canvas();
    ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(canvas.gobj()))) << tests::last_press_trace();
    ASSERT_TRUE(tests::pointer_click(import)) << tests::last_press_trace();
    // EXPECT and the test for null below let the body go on to close the window when no dialog
    // came; an ASSERT would leave the body here.
    model::EntityDialog* dialog = nullptr;
    EXPECT_TRUE(tests::iterate_until([&] { return (dialog = shown_dialog()) != nullptr; }))
        << "the first press opened nothing: " << tests::last_press_trace();
    if (dialog) {
      // The dialog is closed only once its work has ended, which may take a while because it talks
      // to the server.
      EXPECT_TRUE(tests::iterate_until([&] { return !dialog->is_busy(); }, std::chrono::seconds(20)));
      dialog->close();
    }
    window->close();
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace orvandel::interface::app::model_import_focus_gui_test
