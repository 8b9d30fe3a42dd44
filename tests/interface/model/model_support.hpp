#pragma once

#include <memory>
#include <string>
#include <vector>

#include <adwaita.h>
#include <glib/gstdio.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/shortcutcontroller.h>

#include "interface/archives/archive_base.hpp"
#include "interface/archives/model_archive.hpp"
#include "interface/model/canvas.hpp"
#include "interface/model/canvas_actions.hpp"
#include "interface/model/diagram.hpp"
#include "interface/model/diagram_actions.hpp"
#include "interface/model/model_target.hpp"
#include "interface/model/model_view.hpp"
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

// Model pages in a test workspace whose window carries the "canvas" and "diagram" action groups
// (the commands act on the page the test names current) and Ctrl+S for "diagram.save".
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
    window().insert_action_group("canvas", m_canvas_actions.get_group());
    window().insert_action_group("diagram", m_diagram_actions.get_group());
    auto shortcuts = Gtk::ShortcutController::create();
    shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("<Control>s"),
                                                  Gtk::NamedAction::create("diagram.save")));
    window().add_controller(shortcuts);
    window().set_default_size(1200, 800);
    // The application's own icons, as the application installs them.
    Gtk::IconTheme::get_for_display(window().get_display())->add_resource_path("/app/icons");
    interface::model::ModelTarget::set_source([this]() -> Gtk::Widget* { return m_current; });
    // Model files as the application opens them.
    interface::model::IModelFile::set_opener(
        [](const std::string& path) -> std::shared_ptr<interface::model::IModelFile> {
          return interface::archives::ModelArchive::create(Gio::File::create_for_path(path));
        });
  }
  ~ModelPages() {
    interface::model::ModelTarget::set_source(nullptr);
    m_workbench.reset();
    m_workspace.reset();
    iterate_for(std::chrono::milliseconds(20));
    take_message_boxes();
    interface::archives::ArchiveBase::remove_tree(m_folder);
  }

  Gtk::Window& window() { return m_workspace->window(); }
  TestWorkspace& workspace() { return *m_workspace; }
  const std::string& folder() const { return m_folder; }
  std::string path(const std::string& name) const { return m_folder + "/" + name; }
  interface::model::CanvasActions& canvas_actions() {
    return m_canvas_actions;
  }
  interface::model::DiagramActions& diagram_actions() {
    return m_diagram_actions;
  }

  // A new model page, current for the commands; `file` opens a model file.
  ModelView& open(const std::string& title, const std::string& file = {}) {
    auto* page = dynamic_cast<ModelView*>(
        m_workspace->build_page(interface::contracts::ide::PageType::of<ModelView>("ModelView"), title,
                                "orvandel-file-model", "", "", "", file, false, false));
    m_current = page;
    window().present();
    iterate_until([&] { return window().get_mapped(); });
    return *page;
  }
  void make_current(ModelView* page) { m_current = page; }

private:
  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  std::unique_ptr<TestWorkspace> m_workspace;
  std::unique_ptr<TestWorkbench> m_workbench;
  interface::model::CanvasActions m_canvas_actions;
  interface::model::DiagramActions m_diagram_actions;
  ModelView* m_current = nullptr;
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
