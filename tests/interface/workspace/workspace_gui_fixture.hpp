#pragma once

#include "interface/workspace/workspace.hpp"

#include <glib/gstdio.h>
#include <libpanel.h>

#include <giomm/file.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/separator.h>
#include <gtkmm/textview.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/actions/core/workspace_actions.hpp"
#include "interface/actions/repository_actions.hpp"
#include "interface/app/features.hpp"
#include "interface/business/connection_manager.hpp"
#include "interface/contracts/ide/iobject_list.hpp"
#include "interface/contracts/irecoverable.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/dialogs/input_dialog.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/executor/executor.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/mixin/iexploration.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/objects/editors/object_editor.hpp"
#include "interface/objects/editors/standard_view.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/pages/itable_page.hpp"
#include "interface/objects/pages/list_page.hpp"
#include "interface/objects/pages/work_page.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/objects/tools/search_view.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/panes/favorite_pane.hpp"
#include "interface/panes/snippet_pane.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/layout_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/setting/work_view.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "interface/workspace/page_registry.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_object.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/helpers/password_helper.hpp"

// The workspace under test with stand-in pages of each kind, on a server and a display.
namespace orvandel::interface::workspace::workspace_gui_fixture {

using contracts::MetaItem;
using contracts::ide::IWorksheet;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;
using Row = Glib::RefPtr<Gtk::TreeListRow>;

// A query page as the workspace sees one: a text it can back up into the cache folder and take
// back from there.
class StandInQuery : public objects::Worksheet, public contracts::IRecoverable {
public:
  StandInQuery() : Glib::ObjectBase("OrvandelStandInQuery") {}

  void backup_async(const std::string& folder, AsyncCallback<std::string> callback) override {
    std::string path = write_backup(folder, "query-", ".sql", text);
    if (held) {
      held->push_back([callback, path] { callback(std::make_shared<AsyncResult<std::string>>(path)); });
      return;
    }
    callback(std::make_shared<AsyncResult<std::string>>(path));
  }
  std::string backup_finish(const std::shared_ptr<AsyncResult<std::string>>& result) override {
    ++finished;
    return result->get();
  }
  void restore_async(const std::string& filename, bool dirty, AsyncCallback<void> callback) override {
    text = Glib::file_get_contents(filename);
    set_modified(dirty);
    signal_changed().emit();
    callback(std::make_shared<AsyncResult<void>>());
  }
  void restore_finish(const std::shared_ptr<AsyncResult<void>>& result) override { result->get(); }

  std::string text;
  int finished = 0;
  // When set, backups end only when the test calls what they left here, as a page's thread may
  // end one long after it began.
  static inline std::vector<std::function<void()>>* held = nullptr;
};

class StandInExplorer : public objects::Worksheet {
public:
  StandInExplorer() : Glib::ObjectBase("OrvandelStandInExplorer") {}
};

// An object list that says which kind it lists, as the real one does.
class StandInObjectList : public objects::Worksheet, public contracts::ide::IObjectList {
public:
  StandInObjectList() : Glib::ObjectBase("OrvandelStandInObjectList") {}
  orvandel::model::meta::DbObject get_kind() const override { return kind; }
  orvandel::model::meta::DbObject kind = orvandel::model::meta::DbObject::UNKNOWN;
};

class StandInSearch : public objects::Worksheet {
public:
  StandInSearch() : Glib::ObjectBase("OrvandelStandInSearch") {}
};

// Gives the server tests below the screenshot helper of the display tests.
struct Screenshot : tests::GuiTest {
  using tests::GuiTest::save_png;
};

class WorkspaceGui : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    tests::ServerGuiTest::SetUp();
    if (HasFatalFailure()) return;
    PageRegistry::get_default().add(contracts::ide::PageType::of<StandInQuery>("QueryView").with_panes({"snippet"}));
    PageRegistry::get_default().add(contracts::ide::PageType::of<StandInSearch>("SearchView"));
    // Frames start without an object list unless a test registers its stand-in.
    PageRegistry::get_default().remove("ExplorerView");
    m_scratch = std::make_unique<tests::TempFolder>("orvandel-workspace");
    m_folder = m_scratch->path();
  }
  void TearDown() override {
    PageRegistry::get_default().remove("ExplorerView");
    for (auto& window : m_windows) window->destroy();
    m_windows.clear();
    tests::settle();
    close_message_boxes();
    tests::ServerGuiTest::TearDown();
  }

  // A workspace in a window of its own, bound to the test connection and its tree built.
  Workspace& open_workspace(const std::shared_ptr<vossa::contracts::database::IConnection>& connection) {
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1200, 760);
    auto* workspace = Gtk::make_managed<Workspace>();
    workspace->set_folder(m_folder);
    window->set_child(*workspace);
    window->present();
    bool bound = false;
    workspace->build_repository_async(connection, [&](const auto& result) {
      workspace->build_repository_finish(result);
      bound = true;
    });
    EXPECT_TRUE(tests::iterate_until([&] { return bound; }));
    // What a test shows over the window (a message box, a menu) takes its size and place from it.
    EXPECT_TRUE(tests::laid_out(GTK_WIDGET(window->gobj())));
    m_windows.push_back(std::move(window));
    return *workspace;
  }

  // Reads the layout into `workspace` and waits for its pages; the count of records, -1 when it never ended.
  static int load_layout(Workspace& workspace) {
    int count = -1;
    workspace.load_layout_async([&](const auto& result) { count = workspace.load_layout_finish(result); });
    EXPECT_TRUE(tests::iterate_until([&] { return count >= 0; }));
    return count;
  }

  // Waits until `widget` is shown and keeps its place and size across a painted frame: a dock that
  // slides it in has come to rest.
  static bool at_rest(GtkWidget* widget) {
    graphene_rect_t before{}, now{};
    bool seen = false;
    return tests::iterate_until([&] {
      GtkWidget* window = GTK_WIDGET(gtk_widget_get_root(widget));
      if (!gtk_widget_get_mapped(widget) || !gtk_widget_compute_bounds(widget, window, &now)) return false;
      const bool same = seen && now.size.width > 0 && graphene_rect_equal(&before, &now);
      before = now;
      seen = true;
      if (!same) tests::frame_painted(widget);
      return same;
    });
  }

  // Waits until a timer of `delay` added now has run: a timer of the program with no longer a delay,
  // added before it, has run by then.
  static bool timer_passed(std::chrono::milliseconds delay) {
    auto ran = std::make_shared<bool>(false);
    Glib::signal_timeout().connect_once([ran] { *ran = true; }, static_cast<unsigned>(delay.count()));
    return tests::iterate_until([&] { return *ran; });
  }

  // Waits until the tree has read whatever it was asked to show.
  static bool settled(repository::RepositoryPane& pane) {
    return tests::iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20));
  }

  // Whether a query page's file is in: its text holds `part` and the editor shows its own buffer
  // again (a file streams in behind a stand-in).
  static bool loaded(objects::QueryView& page, const std::string& part) {
    auto& editor = page.get_view_editor();
    return editor.get_text().find(part) != std::string::npos &&
           gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor.editor)) == GTK_TEXT_BUFFER(editor.buffer);
  }

  static std::vector<std::string> child_names(const Row& row) {
    std::vector<std::string> names;
    for (guint i = 0; row; ++i) {
      auto child = row->get_child_row(i);
      if (!child) break;
      auto object = MetaItem::object_of(child->get_item());
      names.push_back(object ? object->get_name() : "(loading)");
    }
    return names;
  }

  static std::vector<std::string> toolbar_labels(widgets::Toolbar& toolbar) {
    std::vector<std::string> labels;
    for (auto* child = toolbar.get_first_child(); child; child = child->get_next_sibling()) {
      if (!child->get_visible() || GTK_IS_POPOVER(child->gobj())) continue;
      if (dynamic_cast<Gtk::Separator*>(child)) {
        labels.push_back("|");
        continue;
      }
      // Buttons hold a box of an icon over a label; the split buttons keep it a level deeper.
      std::function<std::string(Gtk::Widget*)> label_in = [&](Gtk::Widget* widget) -> std::string {
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) return label->get_text();
        for (auto* inner = widget->get_first_child(); inner; inner = inner->get_next_sibling())
          if (auto text = label_in(inner); !text.empty()) return text;
        return {};
      };
      if (auto text = label_in(child); !text.empty()) labels.push_back(text);
    }
    return labels;
  }

  std::unique_ptr<tests::TempFolder> m_scratch;
  std::string m_folder;
  std::vector<std::unique_ptr<Gtk::Window>> m_windows;
};

}  // namespace orvandel::interface::workspace::workspace_gui_fixture
