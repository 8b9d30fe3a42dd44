#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <adwaita.h>
#include <libpanel.h>

#include <gtkmm/dropdown.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/notebook.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/window.h>

#include "interface/actions/core/workspace_actions.hpp"
#include "interface/actions/repository_actions.hpp"
#include "interface/actions/tool_actions.hpp"
#include "interface/app/features.hpp"
#include "interface/datagrid/cell_viewer.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/viewers/map_viewer.hpp"
#include "interface/datagrid/viewers/transpose_viewer.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/objects/tools/explorer_view.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::interface::workspace::page_lifetime_gui_test {
namespace {

using contracts::ide::PageType;
using objects::Worksheet;

// A page of each kind that reads from the server when it opens or runs, closed through the
// workspace's dock while its work still waits on the connection's worker.
struct Case {
  const char* name;
  PageType type;
  // Starts work beyond what opening started; sets `answered` from its callback.
  std::function<void(Worksheet& page, bool& answered)> start;
  // Whether the page took an answer from the server.
  std::function<bool(Worksheet& page)> took_answer;
};

class PageLifetime : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    tests::ServerGuiTest::SetUp();
    if (HasFatalFailure()) return;
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
    sql("CREATE TABLE parts (id INT PRIMARY KEY, name VARCHAR(20)); INSERT INTO parts VALUES (1, 'bolt');"
        "CREATE TABLE spares (id INT PRIMARY KEY)");
    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(1000, 700);
    m_workspace = Gtk::make_managed<Workspace>();
    m_window->set_child(*m_workspace);
    m_window->present();
    bool bound = false;
    m_workspace->build_repository_async(m_connection, [&](const auto&) { bound = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return bound && !m_workspace->get_repository_pane().is_loading(); }));
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(m_window->gobj())));
  }
  void TearDown() override {
    if (m_window) m_window->destroy();
    m_window.reset();
    tests::settle();
    tests::ServerGuiTest::TearDown();
  }

  // Holds the connection's one worker until the returned promise is kept: work queued meanwhile
  // waits behind it.
  std::shared_ptr<std::promise<void>> hold_worker() {
    auto gate = std::make_shared<std::promise<void>>();
    m_connection->submit([opened = gate->get_future().share()] { opened.wait(); });
    return gate;
  }

  // The page kinds known and the table "parts" selected in the object tree, for the commands of
  // the tree and the tools to act on.
  void select_parts(actions::RepositoryActions& repository, actions::ToolActions& tools) {
    app::Features::register_page_types(PageRegistry::get_default());
    repository.set_workspace_source([this] { return m_workspace; });
    tools.set_workspace_source([this] { return m_workspace; });
    auto& pane = m_workspace->get_repository_pane();
    auto tables = pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Tables", false);
    ASSERT_TRUE(tests::iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(select_table("parts"));
  }

  // Selects only that table in the tree.
  bool select_table(const std::string& table) {
    auto& pane = m_workspace->get_repository_pane();
    auto tables = pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Tables", false);
    pane.get_selection()->unselect_all();
    return pane.tree_list_locate(tables, table, true) != nullptr;
  }

  std::unique_ptr<Gtk::Window> m_window;
  Workspace* m_workspace = nullptr;
};

TEST_F(PageLifetime, ClosingAPageCancelsItsWorkAndNoAnswerReachesIt) {
  const Case cases[] = {
      {"query page", PageType::of<objects::QueryView>("QueryView"),
       [](Worksheet& page, bool& answered) {
         auto& query = dynamic_cast<objects::QueryView&>(page);
         query.set_sql("SELECT name FROM parts");
         query.parse_and_execute_sql([&answered](const auto&) { answered = true; });
       },
       [](Worksheet& page) {
         // The message log holds the "SQL: ..." line of the run; an answer would add its outcome.
         auto& query = dynamic_cast<objects::QueryView&>(page);
         return query.get_book_results().get_n_pages() > 1;
       }},
      {"table browser", PageType::of<objects::ContentView>("ContentView"), nullptr,
       [](Worksheet& page) {
         auto& browser = dynamic_cast<objects::ContentView&>(page);
         return browser.get_initialized() || browser.get_model() != nullptr;
       }},
      {"object list", PageType::of<objects::ExplorerView>("ExplorerView"), nullptr,
       [](Worksheet& page) { return !dynamic_cast<objects::ExplorerView&>(page).get_loading(); }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    auto gate = hold_worker();
    auto* sheet = m_workspace->build_page(each.type, "parts", "orvandel-object-table", database(), database(), "parts",
                                          "", false, false);
    auto* page = dynamic_cast<Worksheet*>(sheet);
    ASSERT_NE(page, nullptr);
    bool answered = false;
    if (each.start) each.start(*page, answered);
    // A clean page closes at once; a modified one would ask first.
    panel_widget_set_modified(page->panel_gobj(), FALSE);
    auto cancellable = page->get_cancellable();
    // Kept alive past its closing, so that a late answer would land in a live page and show.
    g_object_ref(page->gobj());
    m_workspace->close_worksheet(*sheet);
    EXPECT_TRUE(tests::iterate_until([&] { return cancellable->is_cancelled(); }));
    EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(page->gobj())), nullptr);

    gate->set_value();
    ASSERT_TRUE(tests::worker_drained(*m_connection));
    EXPECT_FALSE(answered);
    EXPECT_FALSE(each.took_answer(*page));
    g_object_unref(page->gobj());
    tests::settle();
  }
}

// Every widget inside `widget` (its notebooks' tab labels too), watched: each one finalized takes
// itself out of `alive`. Object data goes at finalization; a weak reference would already report a
// widget that was only disposed and is still held.
void watch_widgets(GtkWidget* widget, std::map<GtkWidget*, std::string>& alive) {
  alive.emplace(widget, G_OBJECT_TYPE_NAME(widget));
  struct Watch {
    std::map<GtkWidget*, std::string>* alive;
    GtkWidget* widget;
  };
  g_object_set_data_full(
      G_OBJECT(widget), "lifetime-watch", new Watch{&alive, widget}, +[](gpointer data) {
        std::unique_ptr<Watch> watch(static_cast<Watch*>(data));
        watch->alive->erase(watch->widget);
      });
  for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    watch_widgets(child, alive);
}

std::string names(const std::map<GtkWidget*, std::string>& alive) {
  std::string text;
  for (const auto& [widget, name] : alive) text += " " + name;
  return text;
}

TEST_F(PageLifetime, EveryKindOfPageIsDestroyedWithItsEditorsOnceItsTabCloses) {
  actions::RepositoryActions repository;
  actions::ToolActions tools;
  actions::core::WorkspaceActions workspace_actions;
  workspace_actions.set_workspace_source([this] { return m_workspace; });
  ASSERT_NO_FATAL_FAILURE(select_parts(repository, tools));

  struct Command {
    const char* name;
    Glib::RefPtr<Gio::SimpleActionGroup> group;
    const char* action;
    // Whether the page has done what opening it starts (the query page runs its text first).
    std::function<bool(Worksheet&)> ready;
  };
  auto run_query = [](Worksheet& page) {
    auto& query = dynamic_cast<objects::QueryView&>(page);
    gtk_widget_activate_action(GTK_WIDGET(query.gobj()), "query.execute", nullptr);
    return tests::iterate_until([&] { return query.get_book_results().get_n_pages() > 1 && !query.is_running(); },
                                std::chrono::seconds(20));
  };
  const Command commands[] = {
      {"query on the table", repository.get_group(), "query", run_query},
      {"table data", repository.get_group(), "open",
       [](Worksheet& page) {
         return tests::iterate_until([&] { return dynamic_cast<objects::ContentView&>(page).get_model() != nullptr; },
                                     std::chrono::seconds(20));
       }},
      {"table designer", repository.get_group(), "edit",
       [](Worksheet& page) {
         return tests::iterate_until([&] { return dynamic_cast<objects::TableView&>(page).get_ready(); },
                                     std::chrono::seconds(20));
       }},
      {"model", tools.get_group(), "diagram", [](Worksheet&) { return true; }},
      {"new worksheet", workspace_actions.get_group(), "query", [](Worksheet&) { return true; }},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    const int before = Worksheet::live_count();
    command.group->activate_action(command.action);
    auto* page = dynamic_cast<Worksheet*>(m_workspace->get_worksheet());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Worksheet::live_count(), before + 1);
    ASSERT_TRUE(command.ready(*page));
    // Drawn, as a user sees it: an editor's line numbers hold on to it once they are drawn.
    EXPECT_TRUE(tests::frame_painted(GTK_WIDGET(page->gobj())));
    std::map<GtkWidget*, std::string> widgets;
    watch_widgets(GTK_WIDGET(page->gobj()), widgets);
    m_workspace->close_worksheet(*page);
    EXPECT_TRUE(tests::iterate_until([&] { return Worksheet::live_count() == before && widgets.empty(); }))
        << Worksheet::live_count() - before << " pages and these widgets still alive:" << names(widgets);
  }
}

// The menus with sections that the split buttons, menu buttons, popover menus and editors' context
// menus inside `widget` show, in the order of the widget tree. GTK keeps a reference to each section
// such a menu shows.
std::vector<GMenuModel*> menus_with_sections(GtkWidget* widget) {
  std::vector<GMenuModel*> menus;
  GMenuModel* menu = nullptr;
  if (ADW_IS_SPLIT_BUTTON(widget)) menu = adw_split_button_get_menu_model(ADW_SPLIT_BUTTON(widget));
  else if (GTK_IS_MENU_BUTTON(widget)) menu = gtk_menu_button_get_menu_model(GTK_MENU_BUTTON(widget));
  else if (GTK_IS_POPOVER_MENU(widget)) menu = gtk_popover_menu_get_menu_model(GTK_POPOVER_MENU(widget));
  else if (GTK_IS_TEXT_VIEW(widget)) menu = gtk_text_view_get_extra_menu(GTK_TEXT_VIEW(widget));
  for (int i = 0; menu && i < g_menu_model_get_n_items(menu); ++i)
    if (auto* section = g_menu_model_get_item_link(menu, i, G_MENU_LINK_SECTION)) {
      g_object_unref(section);
      menus.push_back(menu);
      break;
    }
  for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    auto inside = menus_with_sections(child);
    menus.insert(menus.end(), inside.begin(), inside.end());
  }
  return menus;
}

// Built anew for each page, these menus would stay behind when their pages close. Closes both.
void expect_shared_menus_and_close(Workspace& workspace, Worksheet& one, Worksheet& two) {
  const auto first = menus_with_sections(GTK_WIDGET(one.gobj()));
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(menus_with_sections(GTK_WIDGET(two.gobj())), first);
  for (auto* page : {&one, &two}) {
    panel_widget_set_modified(page->panel_gobj(), FALSE);
    workspace.close_worksheet(*page);
  }
  tests::settle();
}

// Whether `page` shows its menus: a designer builds its pages, and their menus, once it has read
// its table.
bool shows_menus(Worksheet& page) {
  auto* designer = dynamic_cast<objects::TableView*>(&page);
  return (!designer || designer->get_ready()) && !menus_with_sections(GTK_WIDGET(page.gobj())).empty();
}

TEST_F(PageLifetime, PagesOfAKindShowTheirMenusFromOneSharedCopy) {
  actions::RepositoryActions repository;
  actions::ToolActions tools;
  ASSERT_NO_FATAL_FAILURE(select_parts(repository, tools));
  const std::pair<Glib::RefPtr<Gio::SimpleActionGroup>, const char*> commands[] = {
      {repository.get_group(), "query"}, {repository.get_group(), "edit"}, {tools.get_group(), "diagram"}};
  for (const auto& [group, action] : commands) {
    SCOPED_TRACE(action);
    ASSERT_TRUE(select_table("parts"));
    group->activate_action(action);
    auto* one = dynamic_cast<Worksheet*>(m_workspace->get_worksheet());
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(tests::iterate_until([&] { return shows_menus(*one); }, std::chrono::seconds(20)));
    // A table has one designer: the second is of another table.
    if (std::string(action) == "edit") {
      ASSERT_TRUE(select_table("spares"));
    }
    group->activate_action(action);
    auto* two = dynamic_cast<Worksheet*>(m_workspace->get_worksheet());
    ASSERT_NE(two, nullptr);
    ASSERT_NE(two, one);
    ASSERT_TRUE(tests::iterate_until([&] { return shows_menus(*two); }, std::chrono::seconds(20)));
    expect_shared_menus_and_close(*m_workspace, *one, *two);
  }
  // Editors of views and routines as new ones open, and the object list.
  for (const char* kind : {"StandardView", "FunctionView", "ExplorerView"}) {
    SCOPED_TRACE(kind);
    const auto* type = PageRegistry::get_default().find(kind);
    ASSERT_NE(type, nullptr);
    Worksheet* pages[2] = {};
    for (auto*& page : pages) {
      page = dynamic_cast<Worksheet*>(
          m_workspace->build_page(*type, kind, "orvandel-object-table", database(), database(), "", "", false, false));
      ASSERT_NE(page, nullptr);
    }
    // The object list sets its context menu on the popover as a right click opens it.
    if (auto* list = dynamic_cast<objects::ExplorerView*>(pages[0])) {
      auto* other = dynamic_cast<objects::ExplorerView*>(pages[1]);
      ASSERT_TRUE(tests::iterate_until([&] { return list->get_context_menu() && other->get_context_menu(); },
                                       std::chrono::seconds(20)));
      EXPECT_EQ(other->get_context_menu(), list->get_context_menu());
      for (auto* page : pages) m_workspace->close_worksheet(*page);
      continue;
    }
    expect_shared_menus_and_close(*m_workspace, *pages[0], *pages[1]);
  }
}

// Objects watched until they are finalized; those still alive lose the watch with the set.
class Watched {
public:
  ~Watched() {
    for (auto* object : m_alive) g_object_weak_unref(object, gone, this);
  }
  void add(GObject* object) {
    if (m_alive.insert(object).second) {
      g_object_weak_ref(object, gone, this);
      ++m_added;
    }
  }
  const std::set<GObject*>& alive() const { return m_alive; }
  std::size_t added() const { return m_added; }

private:
  static void gone(gpointer self, GObject* object) { static_cast<Watched*>(self)->m_alive.erase(object); }
  std::set<GObject*> m_alive;
  std::size_t m_added = 0;
};

// A menu model with its sections and submenus.
void watch_menu(GMenuModel* model, Watched& watched) {
  watched.add(G_OBJECT(model));
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    GMenuLinkIter* links = g_menu_model_iterate_item_links(model, i);
    GMenuModel* linked = nullptr;
    while (g_menu_link_iter_get_next(links, nullptr, &linked)) {
      watch_menu(linked, watched);
      g_object_unref(linked);
    }
    g_object_unref(links);
  }
}

// The widgets inside `widget`, and the menus of its popovers.
void watch_page(GtkWidget* widget, Watched& widgets, Watched& menus) {
  // The display's one tooltip moves from window to window; it is no page's.
  if (g_str_equal(G_OBJECT_TYPE_NAME(widget), "GtkTooltipWindow")) return;
  widgets.add(G_OBJECT(widget));
  if (GTK_IS_POPOVER_MENU(widget))
    if (auto* model = gtk_popover_menu_get_menu_model(GTK_POPOVER_MENU(widget))) watch_menu(model, menus);
  for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    watch_page(child, widgets, menus);
}

// Whether a popover menu inside `widget` is on screen.
bool menu_shown(GtkWidget* widget) {
  if (GTK_IS_POPOVER_MENU(widget) && gtk_widget_get_mapped(widget)) return true;
  for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    if (menu_shown(child)) return true;
  return false;
}

template <class T> T* find_widget(Gtk::Widget& widget) {
  if (auto* found = dynamic_cast<T*>(&widget)) return found;
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = find_widget<T>(*child)) return found;
  return nullptr;
}

TEST_F(PageLifetime, ATableDataPageLeavesNothingOfItsOwnBehindOnceItsTabCloses) {
  app::Features::register_page_types(PageRegistry::get_default());
  actions::RepositoryActions repository;
  repository.set_workspace_source([this] { return m_workspace; });
  auto& pane = m_workspace->get_repository_pane();
  auto tables = pane.tree_list_locate(pane.tree_list_locate(nullptr, database(), false), "Tables", false);
  ASSERT_TRUE(tests::iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20)));
  pane.get_selection()->unselect_all();
  ASSERT_TRUE(pane.tree_list_locate(tables, "parts", true));

  // Two pages in turn, as a day's use opens them: what the first leaves alive must be shared with
  // the second, never its own.
  Watched first_widgets, first_menus, second_widgets, second_menus;
  const std::pair<Watched*, Watched*> pages[] = {{&first_widgets, &first_menus}, {&second_widgets, &second_menus}};
  for (const auto& [widgets, menus] : pages) {
    const int before = Worksheet::live_count();
    repository.get_group()->activate_action("open");
    auto* page = dynamic_cast<objects::ContentView*>(m_workspace->get_worksheet());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(tests::iterate_until([&] { return page->get_model() != nullptr; }, std::chrono::seconds(20)));
    // The grid's context menu as a right click opens it, left open while the tab closes.
    page->get_datagrid()->cell_menu_handler(nullptr, 10, 10);
    ASSERT_TRUE(tests::iterate_until([&] { return menu_shown(GTK_WIDGET(page->gobj())); }));
    watch_page(GTK_WIDGET(page->gobj()), *widgets, *menus);
    // Widgets the viewers keep for the toolbar while another viewer shows.
    auto* viewers = find_widget<datagrid::CellViewer>(*page);
    ASSERT_NE(viewers, nullptr);
    auto* transpose = dynamic_cast<datagrid::TransposeViewer*>(viewers->get_viewer("transpose"));
    auto* map = dynamic_cast<datagrid::MapViewer*>(viewers->get_viewer("map"));
    ASSERT_TRUE(transpose && map);
    widgets->add(G_OBJECT(transpose->get_dropdown().gobj()));
    widgets->add(G_OBJECT(map->get_append_button().gobj()));
    m_workspace->close_worksheet(*page);
    auto* alive = widgets;
    EXPECT_TRUE(tests::iterate_until([&] { return Worksheet::live_count() == before && alive->alive().empty(); }))
        << alive->alive().size() << " widgets still alive, the first a "
        << (alive->alive().empty() ? "" : G_OBJECT_TYPE_NAME(*alive->alive().begin()));
  }
  std::vector<std::string> left;
  for (auto* model : first_menus.alive())
    if (!second_menus.alive().count(model)) left.push_back(G_OBJECT_TYPE_NAME(model));
  EXPECT_TRUE(left.empty()) << left.size() << " menu models of the first page still alive and not shared";
  // The grid's and the filter bar's context menus, with their sections.
  EXPECT_GT(first_menus.added(), 10u);
}

}  // namespace
}  // namespace orvandel::interface::workspace::page_lifetime_gui_test
