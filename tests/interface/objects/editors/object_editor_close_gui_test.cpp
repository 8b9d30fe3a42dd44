/*
 * Closes a changed table designer page in a workspace and checks that answering "cancel" keeps the
 * page open with its change. The test builds its own window and workspace over a temporary folder,
 * binds them to the fixture's connection, opens `customer`, edits its comment and closes the page
 * through libpanel.
 */
#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "tests/interface/objects/editors/object_editor_test_support.hpp"

namespace orvandel::interface::objects::object_editor_close_gui_test {
namespace {

class EditorCloseTest : public tests::EditorTest {};

// Closing a changed editor in a workspace asks first; the editor stays when the user goes back.
TEST_F(EditorCloseTest, ClosingAChangedEditorAsks) {
  gchar* folder = g_dir_make_tmp("orvandel-editor-XXXXXX", nullptr);
  Gtk::Window window;
  window.set_default_size(1100, 700);
  auto* workspace = Gtk::make_managed<workspace::Workspace>();
  workspace->set_folder(folder);
  window.set_child(*workspace);
  window.present();
  // The save question is shown over it.
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window.gobj())));
  bool bound = false;
  workspace->build_repository_async(m_connection, [&](const auto& result) {
    workspace->build_repository_finish(result);
    bound = true;
  });
  // The callback sets `bound` from the main loop, so the loop has to run here before any page is
  // built on the connection.
  ASSERT_TRUE(tests::iterate_until([&] { return bound; }));
  auto& registry = workspace::PageRegistry::get_default();
  // The default registry may already hold this kind from an earlier test, so it is added only when
  // missing.
  if (!registry.find("TableView")) registry.add(contracts::ide::PageType::of<TableView>("TableView"));
  auto* view =
      dynamic_cast<TableView*>(workspace->build_page(*registry.find("TableView"), "customer", "orvandel-object-table",
                                                     database(), database(), "customer", "", false, false));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return view->get_ready(); }));
  view->get_book().set_current_page(6);
  ASSERT_TRUE(tests::iterate_until([&] { return view->get_page_ready(6); }));
  dynamic_cast<CommentPage*>(view->get_current_page())->get_editor().set_text("changed");
  ASSERT_TRUE(view->get_dirty());

  // The empty deleter keeps this pointer from releasing a reference the test does not own; the
  // weak handle then shows whether the page outlived the close.
  helpers::WeakObject<Gtk::Widget> alive(Glib::RefPtr<Gtk::Widget>(view, [](Gtk::Widget*) {}));
  panel_widget_close(view->panel_gobj());
  ASSERT_TRUE(tests::iterate_until([] { return find_window("PanelSaveDialog") != nullptr; }));
  adw_message_dialog_response(ADW_MESSAGE_DIALOG(find_window("PanelSaveDialog")), "cancel");
  ASSERT_TRUE(tests::iterate_until([] { return find_window("PanelSaveDialog") == nullptr; }));
  tests::settle();
  ASSERT_TRUE(alive.get());
  EXPECT_TRUE(view->get_dirty());
  window.destroy();
  tests::settle();
  // g_rmdir removes only an empty folder, so its files go first, after the window is destroyed.
  for (const std::string name : Glib::Dir(folder)) g_remove(Glib::build_filename(folder, name).c_str());
  g_rmdir(folder);
  g_free(folder);
}

}  // namespace
}  // namespace orvandel::interface::objects::object_editor_close_gui_test
