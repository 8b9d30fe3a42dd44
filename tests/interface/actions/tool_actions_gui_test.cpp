#include "interface/actions/tool_actions.hpp"

#include <adwaita.h>

#include <giomm/simpleactiongroup.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/app/o_application.hpp"
#include "interface/dialogs/documents_dialog.hpp"
#include "interface/dumper/dumper.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/storages/Export/export_assistant.hpp"
#include "interface/storages/Import/import_assistant.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/setting/server.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/temp_folder.hpp"

// Last: it declares orvandel::interface::model, which hides orvandel::model from the headers above.
#include "interface/model/model_view.hpp"

namespace orvandel::interface::actions {
namespace {

class ToolActionsGui : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    tests::ServerGuiTest::SetUp();
    if (HasFatalFailure()) return;
    static const bool services = (app::OApplication::register_service_classes(), true);
    (void)services;
    sql("CREATE TABLE orders (id INT)");
    workspace::PageRegistry::get_default().remove("ExplorerView");
    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(1000, 700);
    m_workspace = Gtk::make_managed<workspace::Workspace>();
    m_workspace->set_folder(m_folder.path());
    m_window->set_child(*m_workspace);
    m_window->present();
    bool bound = false;
    m_workspace->build_repository_async(m_connection, [&](const auto& result) {
      m_workspace->build_repository_finish(result);
      bound = true;
    });
    ASSERT_TRUE(tests::iterate_until([&] { return bound; }));
    m_actions.set_workspace_source([this] { return m_workspace; });
  }
  void TearDown() override {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window != m_window.get()) window->destroy();
    if (m_window) m_window->destroy();
    tests::iterate_for(std::chrono::milliseconds(50));
    tests::ServerGuiTest::TearDown();
  }
  template <class T> std::vector<T*> shown() {
    std::vector<T*> found;
    for (auto* window : Gtk::Window::list_toplevels())
      if (auto* each = dynamic_cast<T*>(window); each && each->get_visible()) found.push_back(each);
    return found;
  }
  void run(const char* action) {
    m_actions.get_group()->activate_action(action);
    tests::iterate_for(std::chrono::milliseconds(100));
  }

  tests::TempFolder m_folder{"orvandel-tools"};
  std::unique_ptr<Gtk::Window> m_window;
  workspace::Workspace* m_workspace = nullptr;
  ToolActions m_actions;
};

TEST_F(ToolActionsGui, WizardsOpenForTheSelectedObject) {
  auto& pane = m_workspace->get_repository_pane();
  ASSERT_TRUE(tests::iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20)));

  // Without a selection (the tree hidden, or never clicked) the wizards open on empty names; the
  // dumper and the model work in the database the workspace shows, and say so when there is none.
  pane.get_selection()->unselect_all();
  run("export");
  auto exports = shown<storages::export_::ExportAssistant>();
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports.front()->get_options()["TABLENAME"], "");
  EXPECT_EQ(exports.front()->get_transient_for(), nullptr);
  exports.front()->close();
  run("dumper");
  EXPECT_EQ(shown<dumper::Dumper>().size(), 1u);
  for (auto* dumper : shown<dumper::Dumper>()) dumper->close();
  auto& registry = workspace::PageRegistry::get_default();
  if (!registry.find("ModelView")) registry.add(contracts::ide::PageType::of<model::ModelView>("ModelView"));
  run("diagram");
  auto* model = dynamic_cast<model::ModelView*>(m_workspace->get_worksheet());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->get_database(), this->database());
  auto server = m_connection->get_server();
  const std::string initial = server->get_initial();
  server->set_initial("");
  run("dumper");
  EXPECT_TRUE(shown<dumper::Dumper>().empty());
  EXPECT_TRUE(tests::iterate_until([] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(window->gobj()) &&
          adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(window->gobj())) == std::string("No database chosen"))
        return true;
    return false;
  }));
  server->set_initial(initial);

  auto database = pane.tree_list_locate(nullptr, this->database(), false);
  auto tables = pane.tree_list_locate(database, "Tables", false);
  ASSERT_TRUE(tests::iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20)));
  ASSERT_TRUE(pane.tree_list_locate(tables, "orders", true));
  run("export");
  exports = shown<storages::export_::ExportAssistant>();
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports.front()->get_options()["DATABASE"], this->database());
  EXPECT_EQ(exports.front()->get_options()["TABLENAME"], "orders");
  run("import");
  auto imports = shown<storages::import::ImportAssistant>();
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports.front()->get_options()["TABLENAME"], "orders");
  run("dumper");
  EXPECT_EQ(shown<dumper::Dumper>().size(), 1u);
  run("document");
  EXPECT_EQ(shown<dialogs::DocumentsDialog>().size(), 1u);
  // Each closes for good.
  for (auto* window : Gtk::Window::list_toplevels())
    if (window != m_window.get()) window->close();
  ASSERT_TRUE(tests::iterate_until([&] { return shown<dumper::Dumper>().empty(); }));
}

}  // namespace
}  // namespace orvandel::interface::actions
