/*
 * Builds the dock around the page grid: a fixed left frame with the repository, query and model
 * panes, and a right frame that starts with favorites and gains panes by key. A map from key to
 * panel widget drives the lookup, showing and listing of right-hand panes. Once connected to the
 * page book, the dock picks a right-hand pane for the page in front and points it at that page. A
 * second map remembers which page each pane follows, so that closing the page can detach the pane.
 */
#include "interface/workspace/workspace_dock.hpp"

#include <functional>

#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>

#include "interface/helpers/user_folders.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/panes/favorite_pane.hpp"
#include "interface/panes/file_pane.hpp"
#include "interface/panes/snippet_pane.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/workspace/page_book.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::workspace {

using objects::Worksheet;

namespace {

// A side pane's tooltip goes on its button in the frame's switcher: set on the pane it would show
// over everything the pane holds, the first item of its context menus included.
constexpr const char* switcher_tooltip = "orvandel-switcher-tooltip";

// Pairs buttons with pages by position: the toggle buttons found depth-first in the frame's header
// are taken to stand in page order. Pages without a stored tooltip leave their button as it is.
void tooltips_on_switcher(PanelFrame* frame) {
  std::vector<GtkWidget*> buttons;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    if (GTK_IS_TOGGLE_BUTTON(widget)) {
      buttons.push_back(widget);
      // A toggle button's own children are not searched, so each one counts once and the positions
      // stay aligned.
      return;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      walk(child);
  };
  walk(GTK_WIDGET(panel_frame_get_header(frame)));
  const guint pages = panel_frame_get_n_pages(frame);
  // Stops at the shorter of the two lists: with three pages and two buttons, only pages 0 and 1
  // are handled.
  for (guint i = 0; i < pages && i < buttons.size(); ++i)
    if (auto* tooltip =
            static_cast<const char*>(g_object_get_data(G_OBJECT(panel_frame_get_page(frame, i)), switcher_tooltip)))
      gtk_widget_set_tooltip_text(buttons[i], tooltip);
}

}  // namespace

WorkspaceDock::WorkspaceDock(Workspace& workspace, Gtk::Box& root) : m_workspace(workspace) {
  m_dock = PANEL_DOCK(panel_dock_new());
  panel_dock_set_reveal_start(m_dock, TRUE);
  panel_dock_set_reveal_end(m_dock, FALSE);
  panel_dock_set_start_width(m_dock, 260);
  panel_dock_set_end_width(m_dock, 260);
  gtk_widget_set_vexpand(GTK_WIDGET(m_dock), TRUE);

  // The page book makes the grid's frames.
  m_grid = PANEL_GRID(panel_grid_new());

  // Wraps a pane's content in a panel widget. The tooltip is stored as a copy that the widget owns
  // and frees with itself, because it is read back later by tooltips_on_switcher.
  auto panel = [](const char* icon, const char* title, const char* tooltip, Gtk::Widget& child) {
    PanelWidget* widget = PANEL_WIDGET(panel_widget_new());
    panel_widget_set_icon_name(widget, icon);
    panel_widget_set_title(widget, title);
    panel_widget_set_can_maximize(widget, FALSE);
    g_object_set_data_full(G_OBJECT(widget), switcher_tooltip, g_strdup(tooltip), g_free);
    panel_widget_set_child(widget, child.gobj());
    return widget;
  };
  m_pane_repository = Gtk::make_managed<repository::RepositoryPane>();
  m_pane_query = Gtk::make_managed<panes::FilePane>();
  m_pane_query->set_name("query");
  m_pane_model = Gtk::make_managed<panes::FilePane>();
  m_pane_model->set_name("model");
  m_pane_favorite = Gtk::make_managed<panes::FavoritePane>();
  m_pane_favorite->set_name("favorite");

  m_frame_left = PANEL_FRAME(panel_frame_new());
  gtk_orientable_set_orientation(GTK_ORIENTABLE(m_frame_left), GTK_ORIENTATION_VERTICAL);
  panel_frame_add(m_frame_left,
                  panel("orvandel-listview-tree", _("Repository"), _("Database repository"), *m_pane_repository));
  panel_frame_add(m_frame_left, panel("orvandel-file-sql", _("Query"), _("Query repository"), *m_pane_query));
  panel_frame_add(m_frame_left, panel("orvandel-file-model", _("Model"), _("Model repository"), *m_pane_model));
  // The frame needs the wrapping panel widget, not the pane, so it is reached as the pane's
  // parent.
  panel_frame_set_visible_child(m_frame_left, PANEL_WIDGET(gtk_widget_get_parent(m_pane_repository->gobj())));

  m_frame_right = PANEL_FRAME(panel_frame_new());
  m_widget_favorite = panel("orvandel-feature-favorite", _("Favorites"), _("Favorites and recents"), *m_pane_favorite);
  panel_frame_add(m_frame_right, m_widget_favorite);

  // The dock takes its side columns as buildable children: "start" and "end".
  auto add_side = [&](PanelFrame* frame, const char* type) {
    GtkWidget* paned = panel_paned_new();
    gtk_orientable_set_orientation(GTK_ORIENTABLE(paned), GTK_ORIENTATION_VERTICAL);
    panel_paned_append(PANEL_PANED(paned), GTK_WIDGET(frame));
    GtkBuilder* builder = gtk_builder_new();
    GTK_BUILDABLE_GET_IFACE(m_dock)->add_child(GTK_BUILDABLE(m_dock), builder, G_OBJECT(paned), type);
    g_object_unref(builder);
  };
  // Has to follow the panel_frame_add calls above, since both the pages and their buttons are read
  // as they stand at this moment.
  tooltips_on_switcher(m_frame_left);
  tooltips_on_switcher(m_frame_right);
  GtkBuilder* builder = gtk_builder_new();
  // Passing no child type sets the grid apart from the "start" and "end" columns. The builder
  // exists only to fill the interface's argument and is released straight away.
  GTK_BUILDABLE_GET_IFACE(m_dock)->add_child(GTK_BUILDABLE(m_dock), builder, G_OBJECT(m_grid), nullptr);
  g_object_unref(builder);
  add_side(m_frame_left, "start");
  add_side(m_frame_right, "end");
  root.append(*Glib::wrap(GTK_WIDGET(m_dock)));
  m_workpanels["favorite"] = m_widget_favorite;
}

// Adds a pane to the right frame at most once per key. A key that yields no content adds nothing
// and stays unregistered, so a later call can try again.
void WorkspaceDock::add_side_pane(const std::string& key) {
  if (m_workpanels.count(key)) return;
  Gtk::Widget* content = nullptr;
  std::string icon, title;
  if (key == "snippet") {
    // The snippets are the workspace's own pane.
    auto* snippets = Gtk::make_managed<panes::SnippetPane>();
    // The snippet list is fetched once, here, so the workspace should already be bound to its
    // connection when this pane is added.
    snippets->initialize(m_workspace.get_snippets());
    content = snippets;
    icon = "orvandel-pane-snippet";
    title = _("Snippets");
  } else if (const auto* side = PageRegistry::get_default().find_pane(key); side && side->create) {
    content = side->create(m_workspace);
    icon = side->icon;
    title = side->title;
  }
  if (!content) return;
  content->set_name(key);
  PanelWidget* widget = PANEL_WIDGET(panel_widget_new());
  panel_widget_set_icon_name(widget, icon.c_str());
  panel_widget_set_title(widget, title.c_str());
  panel_widget_set_can_maximize(widget, FALSE);
  panel_widget_set_child(widget, GTK_WIDGET(content->gobj()));
  panel_frame_add(m_frame_right, widget);
  m_workpanels[key] = widget;
}

// Knows only the right-hand panes; "query" or "model" gives null. The result is the panel widget
// around the content, not the content itself.
Gtk::Widget* WorkspaceDock::get_pane(const std::string& name) const {
  auto found = m_workpanels.find(name);
  return found == m_workpanels.end() ? nullptr : Glib::wrap(GTK_WIDGET(found->second));
}

void WorkspaceDock::show_pane(const std::string& name) {
  auto found = m_workpanels.find(name);
  if (found != m_workpanels.end()) panel_frame_set_visible_child(m_frame_right, found->second);
}

// An unknown name returns before the column is opened, whereas show_pane alone switches the pane
// and leaves a hidden column hidden.
void WorkspaceDock::reveal_pane(const std::string& name) {
  if (!m_workpanels.count(name)) return;
  show_pane(name);
  panel_dock_set_reveal_end(m_dock, TRUE);
}

// Area 2 is the left frame and 3 the right; any other number gives null.
PanelFrame* WorkspaceDock::get_frame(int area) const {
  if (area == 2) return m_frame_left;
  if (area == 3) return m_frame_right;
  return nullptr;
}

std::vector<Gtk::Widget*> WorkspaceDock::get_workpanels() const {
  std::vector<Gtk::Widget*> panels;
  for (const auto& [key, widget] : m_workpanels) panels.push_back(Glib::wrap(GTK_WIDGET(widget)));
  return panels;
}

// An empty folder leaves both panes untouched. Without a connection or server the kind is simply
// appended, so "/data/c1" gives "/data/c1/Script" and "/data/c1/Model".
void WorkspaceDock::show_files(const std::string& folder, const contracts::ide::IWorkspace::Connection& connection) {
  if (folder.empty()) return;
  // The panes list where the pages save their files.
  auto server = connection ? connection->get_server() : nullptr;
  auto files = [&](const char* kind) {
    return server ? helpers::UserFolders::files_of(server->get_provider(), server->get_title(), kind, folder)
                  : Glib::build_filename(folder, kind);
  };
  m_pane_query->initialize(files("Script"));
  m_pane_model->initialize(files("Model"));
}

// The workspace declares its dock before its book, so member destruction removes the book, and its
// signals, before the dock these handlers point to.
void WorkspaceDock::follow(PageBook& pages) {
  pages.signal_page_in_front().connect(sigc::mem_fun(*this, &WorkspaceDock::serve_page));
  pages.signal_page_closed().connect(sigc::mem_fun(*this, &WorkspaceDock::forget_page));
}

void WorkspaceDock::serve_page(Worksheet* page) {
  // The lookup goes by the page's runtime class, and the null check must come first because typeid
  // cannot be applied through a null page.
  const auto* type = page ? PageRegistry::get_default().find(typeid(*page)) : nullptr;
  // The page's panes are made in the order it lists them; the last one made stands in front.
  std::string key = "favorite";
  if (type)
    for (const auto& pane : type->panes)
      if (m_workpanels.count(pane)) key = pane;
  // With panes "a" and "b" listed but only "a" in the dock, key is "a"; with neither, or with no
  // page, it stays "favorite" and nothing is told to follow.
  if (page && key != "favorite") {
    const auto* side = PageRegistry::get_default().find_pane(key);
    if (side && side->follow) {
      side->follow(*Glib::wrap(panel_widget_get_child(m_workpanels[key])), page);
      // The entry outlives the page's turn in front: the pane keeps following it until another
      // page takes the pane or this one closes.
      m_served[key] = page;
    }
  }
  show_pane(key);
}

// Detaches each pane still following the closing page by handing it null, so none keeps a pointer
// to it. Panes that have since moved to another page are left alone.
void WorkspaceDock::forget_page(Worksheet& page) {
  for (auto it = m_served.begin(); it != m_served.end();) {
    const bool served = it->second == &page;
    const auto* side = served ? PageRegistry::get_default().find_pane(it->first) : nullptr;
    auto panel = m_workpanels.find(it->first);
    if (side && side->follow && panel != m_workpanels.end())
      side->follow(*Glib::wrap(panel_widget_get_child(panel->second)), nullptr);
    // Erasing invalidates the iterator, so the loop continues from the one erase returns.
    it = served ? m_served.erase(it) : std::next(it);
  }
}

}  // namespace orvandel::interface::workspace
