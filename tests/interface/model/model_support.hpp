#pragma once

#include <memory>
#include <string>
#include <vector>

#include <adwaita.h>
#include <glib/gstdio.h>
#include <gtkmm/icontheme.h>

#include "interface/app/features.hpp"
#include "interface/archives/archive_base.hpp"
#include "interface/archives/model_archive.hpp"
#include "interface/model/canvas.hpp"
#include "interface/model/diagram.hpp"
#include "interface/model/model_view.hpp"
#include "interface/workspace/page_registry.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::tests {

// The texts of the message boxes on screen, each closed as it is read.
inline std::vector<std::string> take_message_boxes() {
  std::vector<std::string> texts;
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = g_list_model_get_n_items(toplevels); i-- > 0;) {
    auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
    if (ADW_IS_MESSAGE_DIALOG(window)) {
      const char* heading = adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(window));
      texts.push_back(heading ? heading : "");
      gtk_window_destroy(window);
    }
    g_object_unref(window);
  }
  return texts;
}

// Model pages in a test workspace, each made as the application makes it, with its own "canvas"
// and "diagram" action groups.
class ModelPages {
public:
  using ModelView = interface::model::ModelView;

  ModelPages()
      : m_connection(vossa::supports::database::mysql::MySQLConnection::create()),
        m_workspace(std::make_unique<TestWorkspace>(m_connection)),
        m_workbench(std::make_unique<TestWorkbench>(*m_workspace)) {
    gchar* dir = g_dir_make_tmp("orvandel-model-XXXXXX", nullptr);
    m_folder = dir;
    g_free(dir);
    // The application's page kinds, the model page's with its command groups, and its model files.
    interface::app::Features::register_page_types(interface::workspace::PageRegistry::get_default());
    window().set_default_size(1200, 800);
    // The application's own icons, as the application installs them.
    Gtk::IconTheme::get_for_display(window().get_display())->add_resource_path("/app/icons");
  }
  ~ModelPages() {
    m_workbench.reset();
    m_workspace.reset();
    settle();
    take_message_boxes();
    interface::archives::ArchiveBase::remove_tree(m_folder);
  }

  Gtk::Window& window() { return m_workspace->window(); }
  TestWorkspace& workspace() { return *m_workspace; }
  const std::string& folder() const { return m_folder; }
  std::string path(const std::string& name) const { return m_folder + "/" + name; }
  // Runs the page's command "group.action" ("canvas.table"), as its buttons and menus do; false
  // when the page has no such command.
  static bool activate(ModelView& page, const std::string& action) {
    return gtk_widget_activate_action(GTK_WIDGET(page.gobj()), action.c_str(), nullptr);
  }

  // A new model page; `file` opens a model file.
  ModelView& open(const std::string& title, const std::string& file = {}) {
    auto* page = dynamic_cast<ModelView*>(
        m_workspace->build_page(interface::contracts::ide::PageType::of<ModelView>("ModelView"), title,
                                "orvandel-file-model", "", "", "", file, false, false));
    window().present();
    laid_out(GTK_WIDGET(window().gobj()));
    return *page;
  }

private:
  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  std::unique_ptr<TestWorkspace> m_workspace;
  std::unique_ptr<TestWorkbench> m_workbench;
  std::string m_folder;
};

// A GUI test with model pages.
class ModelPagesTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    pages = std::make_unique<ModelPages>();
  }
  void TearDown() override {
    pages.reset();
    GuiTest::TearDown();
  }

  std::unique_ptr<ModelPages> pages;
};

}  // namespace orvandel::tests
