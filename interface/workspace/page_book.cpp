/*
 * Opens, finds, focuses and closes the pages shown in the frames of a dock's grid, and keeps the
 * list of them. A page enters through build_page or, as a frame's first page, through
 * create_frame_handler; both put it in the list and hand it to watch_page, which announces it and
 * waits for its end. The frame whose visible page changed last is remembered, and lookups of the
 * page in front start from it. A destroyed page leaves the list and is announced as closed, unless
 * the workspace itself is being destroyed. Focus is handed over from the main loop, not at once.
 */
#include "interface/workspace/page_book.hpp"

#include <algorithm>
#include <typeindex>

#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>

#include "interface/contracts/ide/irepository.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/helpers/key_actions.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "interface/workspace/workspace_dock.hpp"
#include "marnel/meta/meta_object.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::workspace {

using contracts::ide::IWorksheet;
using objects::Worksheet;
using vossa::foundation::AsyncResult;
using PageRole = contracts::ide::PageType::Role;

namespace {

// The page of a frame's visible child, when it is one of ours.
Worksheet* worksheet_of(PanelWidget* widget) {
  // The cast looks at the C++ wrapper of the widget, so a panel widget that is no Worksheet gives
  // null, and callers must check for it.
  return widget ? dynamic_cast<Worksheet*>(Glib::wrap(GTK_WIDGET(widget))) : nullptr;
}

// The dock asks before it closes a modified page: saving runs the page's own save.
void attach_save_delegate(Worksheet& page_widget, const std::string& title, const std::string& icon) {
  PanelSaveDelegate* delegate = panel_save_delegate_new();
  panel_save_delegate_set_title(delegate, title.c_str());
  panel_save_delegate_set_icon_name(delegate, icon.c_str());
  helpers::SignalGuard::connect(
      delegate, "save",
      [](PanelSaveDelegate*, GTask* task, gpointer data) -> gboolean {
        // The handler holds the page weakly, since the delegate may ask for a save when the page
        // is gone. The WeakObject belongs to the connection, whose destroy notify deletes it.
        auto* weak = static_cast<helpers::WeakObject<Gtk::Widget>*>(data);
        auto widget = weak->get();
        auto* page = widget ? dynamic_cast<Worksheet*>(widget.get()) : nullptr;
        if (!page) {
          // TRUE tells the delegate that the save is taken care of, so the task must still be
          // completed; here it ends with FALSE, as there is no page to write.
          g_task_return_boolean(task, FALSE);
          return TRUE;
        }
        // The save ends after this handler has returned, so the task needs a reference of its own
        // until its result is set. The unref at the end of the callback pairs with it on success
        // and on both failures.
        g_object_ref(task);
        page->save_async([page, task](const std::shared_ptr<AsyncResult<void>>& result) {
          try {
            page->save_finish(result);
            // The modified mark goes before the task reports success, so whoever waits for the
            // task finds the page unmodified.
            panel_widget_set_modified(page->panel_gobj(), FALSE);
            g_task_return_boolean(task, TRUE);
          } catch (const Glib::Error& error) {
            // The task takes ownership of the error it is given, while the exception keeps its
            // own; hence the copy. This branch comes first so the error's domain and code survive,
            // which the general one below replaces with G_IO_ERROR_FAILED.
            g_task_return_error(task, g_error_copy(error.gobj()));
          } catch (const std::exception& error) {
            // The message goes in through "%s", so a percent sign in it is not read as a format.
            g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", error.what());
          }
          g_object_unref(task);
        });
        return TRUE;
      },
      new helpers::WeakObject<Gtk::Widget>(Glib::RefPtr<Gtk::Widget>(&page_widget, [](Gtk::Widget*) {})),
      [](gpointer data, GClosure*) { delete static_cast<helpers::WeakObject<Gtk::Widget>*>(data); }, GConnectFlags(0));
  // The page goes when the user discards it, or once "Save" in the question has written it.
  for (const char* signal : {"discard", "close"})
    helpers::SignalGuard::connect(
        delegate, signal, [](PanelSaveDelegate*, gpointer widget) { panel_widget_force_close(PANEL_WIDGET(widget)); },
        page_widget.panel_gobj());
  panel_widget_set_save_delegate(page_widget.panel_gobj(), delegate);
  // The page holds its own reference to the delegate by now; this drops the one from its creation.
  g_object_unref(delegate);
}

}  // namespace

PageBook::PageBook(Workspace& workspace, WorkspaceDock& dock, Glib::RefPtr<Gio::MenuModel> menu)
    : m_workspace(workspace), m_dock(dock), m_menu_page(std::move(menu)) {
  helpers::SignalGuard::connect(
      m_dock.get_grid(), "create-frame",
      [](PanelGrid*, gpointer self) -> PanelFrame* { return static_cast<PageBook*>(self)->create_frame_handler(); },
      this);
  // A page's keys act from its tab too: the tab bar lies outside the page, so its key groups would
  // never see a key pressed there.
  auto keys = Gtk::EventControllerKey::create();
  // The last argument, false, runs this handler ahead of the default one, and a true result from
  // offer_key_to_page stops the key there.
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return offer_key_to_page(keyval, state); }, false);
  Glib::wrap(GTK_WIDGET(m_dock.get_grid()))->add_controller(keys);
  // From here on page_closed_handler still ends each page's work but no longer touches the list or
  // announces a closing, so the pages that go down with the workspace do not count as closed by
  // the user.
  m_workspace_destroyed = m_workspace.signal_destroy().connect([this] { m_disposing = true; });
}

// Both connections call back into this object, and the focus one may still be waiting in the main
// loop, so they must be cut before the members go.
PageBook::~PageBook() {
  m_workspace_destroyed.disconnect();
  m_focus_page.disconnect();
}

// Call it once the workspace has its connection: initialize_explorer reads the server from it when
// nothing is selected in the tree. Pages that already have a connection are passed over, so a
// second call changes nothing for them.
void PageBook::initialize_explorers() {
  // Object lists and logs made before the binding (the frames' first pages) open on it now.
  for (auto* page : m_worksheets)
    if (PageRegistry::get_default().role_of(typeid(*page)) != PageRole::DOCUMENT && !page->get_connection())
      initialize_explorer(*page);
}

PanelFrame* PageBook::create_frame_handler() {
  PanelFrame* frame = PANEL_FRAME(panel_frame_new());
  GtkWidget* header = panel_frame_tab_bar_new();
  panel_frame_tab_bar_set_expand_tabs(PANEL_FRAME_TAB_BAR(header), FALSE);
  panel_frame_set_header(frame, PANEL_FRAME_HEADER(header));
  // Each frame starts with its own pinned object list, when the application has one.
  if (const auto* type = PageRegistry::get_default().find(PageRole::EXPLORER)) {
    // This page does not go through build_page: it gets no save delegate, tab menu or opening
    // record, but it is listed and watched like the others.
    Worksheet* page = type->create();
    panel_widget_set_needs_attention(page->panel_gobj(), TRUE);
    if (m_workspace.get_connection()) initialize_explorer(*page);
    panel_frame_add(frame, page->panel_gobj());
    m_worksheets.push_back(page);
    watch_page(page);
  }
  // Connected after the first page was added, so filling a new frame neither makes it the last
  // used one nor moves the keyboard to its list.
  helpers::SignalGuard::connect(
      frame, "notify::visible-child",
      [](PanelFrame* f, GParamSpec*, gpointer self) { static_cast<PageBook*>(self)->frame_child_changed_handler(f); },
      this);
  helpers::SignalGuard::connect(
      frame, "destroy",
      [](GtkWidget* f, gpointer self) {
        auto* book = static_cast<PageBook*>(self);
        // Without this the pointer would outlive its frame; focused_frame then falls back to the
        // first frame of the grid.
        if (book->m_last_frame == PANEL_FRAME(f)) book->m_last_frame = nullptr;
      },
      this);
  return frame;
}

// The list opens where the tree's selection stands: database, schema and name come from the
// selected object. With no selection, or a row that carries no object, it opens on the server's
// initial database, or on an empty name when there is no server.
void PageBook::initialize_explorer(IWorksheet& explorer) {
  const auto connection = m_workspace.get_connection();
  contracts::ide::IRepository::Row row;
  if (m_dock.get_repository_pane().tree_list_selected(row)) {
    if (auto object = contracts::MetaItem::object_of(row)) {
      explorer.initialize(connection, object->get_database(), object->get_schema(), object->get_name(), "");
      return;
    }
  }
  auto server = connection->get_server();
  explorer.initialize(connection, server ? server->get_initial() : std::string(), "", "", "");
}

void PageBook::frame_child_changed_handler(PanelFrame* frame) {
  // Set before the signal goes out, so a listener that asks for visible_page gets this frame's
  // page. The page sent along is null when the frame has become empty.
  m_last_frame = frame;
  auto* page = worksheet_of(panel_frame_get_visible_child(frame));
  // A page brought forward by its tab takes the keyboard as an opened one does.
  if (page && !m_disposing) focus_page(*page);
  m_signal_page_in_front.emit(page);
}

// Runs while the page is being destroyed. Its work may have been ended before, by close_pages or
// by the idle check in watch_page, so the page's close() has to bear a repeated call. The page
// leaves the list before listeners hear of it, so get_pages no longer holds it then.
void PageBook::page_closed_handler(Worksheet* page) {
  page->close();
  if (m_disposing) return;
  std::erase(m_worksheets, page);
  m_signal_page_closed.emit(*page);
}

void PageBook::watch_page(Worksheet* page) {
  // A page closed through its tab (or dropped with its object) is destroyed by the dock.
  page->signal_destroy().connect([this, page] { page_closed_handler(page); });
  // Should anything keep a closed page alive, its work still ends when it leaves the dock; a page
  // moved to another frame is back in a parent before the main loop goes idle.
  page->property_parent().signal_changed().connect([page] {
    // A parent is there again, so the page was just docked; only a lost parent needs the check
    // below.
    if (page->get_parent()) return;
    helpers::WeakObject<Gtk::Widget> weak(Glib::RefPtr<Gtk::Widget>(page, [](Gtk::Widget*) {}));
    Glib::signal_idle().connect_once([weak] {
      auto widget = weak.get();
      auto* left = widget ? dynamic_cast<Worksheet*>(widget.get()) : nullptr;
      // Asked again in the idle call: a page dragged from one frame to another loses its parent
      // for a moment and has a new one by now, so its work goes on.
      if (left && !left->get_parent()) left->close();
    });
  });
  m_signal_page_added.emit(*page);
}

PanelFrame* PageBook::focused_frame() const {
  if (m_last_frame) return m_last_frame;
  PanelFrame* first = nullptr;
  panel_grid_foreach_frame(
      m_dock.get_grid(),
      [](PanelFrame* frame, gpointer data) {
        auto** out = static_cast<PanelFrame**>(data);
        if (!*out) *out = frame;
      },
      &first);
  return first;
}

Worksheet* PageBook::visible_page() const {
  PanelFrame* frame = focused_frame();
  return frame ? worksheet_of(panel_frame_get_visible_child(frame)) : nullptr;
}

Gtk::Widget* PageBook::get_page(int index) const {
  // With no frame used yet this is the first of the grid; with no frame at all it is null.
  PanelFrame* frame = focused_frame();
  // With three pages in the frame, indexes 0 to 2 pass and 3 gives null. The sign is tested before
  // the cast to unsigned.
  if (!frame || index < 0 || static_cast<guint>(index) >= panel_frame_get_n_pages(frame)) return nullptr;
  PanelWidget* widget = panel_frame_get_page(frame, static_cast<guint>(index));
  return widget ? Glib::wrap(GTK_WIDGET(widget)) : nullptr;
}

IWorksheet* PageBook::get_explorer() const {
  PanelFrame* frame = focused_frame();
  if (!frame || panel_frame_get_n_pages(frame) == 0) return nullptr;
  auto* page = worksheet_of(panel_frame_get_page(frame, 0));
  // The first page need not be the object list, since pages can be moved or closed, so its role is
  // checked as well.
  return page && PageRegistry::get_default().role_of(typeid(*page)) == PageRole::EXPLORER ? page : nullptr;
}

bool PageBook::get_dirty() const {
  return std::any_of(m_worksheets.begin(), m_worksheets.end(), [](Worksheet* page) { return page->get_dirty(); });
}

std::vector<IWorksheet*> PageBook::find_worksheets(const std::string& title, const std::type_info* page_type) {
  std::vector<IWorksheet*> found;
  // Walks from the newest page to the oldest, so the first hit is the one opened last.
  for (auto it = m_worksheets.rbegin(); it != m_worksheets.rend(); ++it) {
    const char* text = panel_widget_get_title((*it)->panel_gobj());
    std::string page_title = text ? text : "";
    bool ends = page_title.size() >= title.size() &&
                page_title.compare(page_title.size() - title.size(), title.size(), title) == 0;
    // Titles are compared by their end because build_page puts a number in front: "Query" finds
    // both "Query" and "2 - Query". An empty title matches every page. The type must be the page's
    // exact class; a derived one does not count.
    if (ends && (!page_type || std::type_index(typeid(**it)) == std::type_index(*page_type))) found.push_back(*it);
  }
  return found;
}

void PageBook::show_worksheet(IWorksheet& sheet) {
  if (auto* page = dynamic_cast<Worksheet*>(&sheet)) panel_widget_raise(page->panel_gobj());
}

void PageBook::close_worksheet(const std::string& name) {
  for (auto it = m_worksheets.rbegin(); it != m_worksheets.rend(); ++it) {
    if ((*it)->get_object() != name) continue;
    Worksheet* page = *it;
    // A reverse iterator's base() points one past its element, so it is advanced first to erase
    // the page itself and not its neighbour.
    m_worksheets.erase(std::next(it).base());
    panel_widget_close(page->panel_gobj());
    return;
  }
}

void PageBook::close_worksheet(IWorksheet& sheet) {
  auto* page = dynamic_cast<Worksheet*>(&sheet);
  // Only the address is compared until the page is found in the list. The close goes through the
  // dock, which may ask about unsaved work first; the page leaves the list when it is destroyed.
  if (page && std::find(m_worksheets.begin(), m_worksheets.end(), page) != m_worksheets.end())
    panel_widget_close(page->panel_gobj());
}

void PageBook::dock_page(Worksheet& page) {
  page.set_workspace(&m_workspace);
  // A saved object shows in the tree: its database's node is read again.
  page.signal_saved().connect(
      [this, closing = m_workspace.get_cancellable()](const contracts::ide::SavedObject& saved) {
        // The page may report a save after the workspace began to close; the cancellable is held
        // by the handler itself and tested before the dock is touched.
        if (!closing->is_cancelled()) m_dock.get_repository_pane().refresh_object(saved);
      });
}

IWorksheet* PageBook::build_page(const contracts::ide::PageType& page_type, const std::string& title,
                                 const std::string& icon, const std::string& database, const std::string& schema,
                                 const std::string& object, const std::string& extend, bool reuse, bool restoring) {
  // Pages of the same kind whose title ends alike, newest first. They serve twice: with `reuse`
  // the newest is brought forward, otherwise their count numbers the new title.
  std::vector<IWorksheet*> found;
  for (auto* sheet : find_worksheets(title))
    if (std::type_index(typeid(*sheet)) == page_type.type) found.push_back(sheet);
  if (reuse && !found.empty()) {
    if (auto* page = dynamic_cast<Worksheet*>(found.front())) present_page(*page);
    return found.front();
  }
  // The registry's facts about the kind hold, however the caller spelled the page type: its pages
  // come with their command groups.
  const auto* registered = PageRegistry::get_default().find(page_type.type);
  const auto& facts = registered ? *registered : page_type;
  // One page per object: opening it again brings its page forward.
  if (!restoring)
    if (auto* open = page_of_object(facts, database, schema, object, extend)) {
      present_page(*open);
      return open;
    }
  // The registered maker goes first and the caller's own is the fallback; with neither, no page is
  // made and the caller gets null.
  Worksheet* page = facts.create ? facts.create() : (page_type.create ? page_type.create() : nullptr);
  if (!page) return nullptr;
  dock_page(*page);
  panel_widget_set_icon_name(page->panel_gobj(), icon.c_str());
  if (m_menu_page) panel_widget_set_menu_model(page->panel_gobj(), m_menu_page->gobj());
  panel_widget_set_kind(page->panel_gobj(), PANEL_WIDGET_KIND_DOCUMENT);
  // Without a connection the page is still built and docked, but stays uninitialized.
  if (auto connection = m_workspace.get_connection()) page->initialize(connection, database, schema, object, extend);
  // The first page keeps the plain title; with two found, the third becomes "3 - Query".
  std::string numbered = found.empty() ? title : std::to_string(found.size() + 1) + " - " + title;
  panel_widget_set_title(page->panel_gobj(), numbered.c_str());
  m_worksheets.push_back(page);
  watch_page(page);

  for (const auto& key : facts.panes) m_dock.add_side_pane(key);

  if (!restoring && facts.role == PageRole::DOCUMENT)
    m_signal_page_opened.emit(*page, Opening{page_type.name, icon, numbered, database, schema, object, extend});

  attach_save_delegate(*page, numbered, icon);

  panel_grid_add(m_dock.get_grid(), page->panel_gobj());
  panel_widget_raise(page->panel_gobj());
  focus_page(*page);
  return page;
}

void PageBook::present_page(Worksheet& page) {
  show_worksheet(page);
  focus_page(page);
}

void PageBook::focus_page(Worksheet& page) {
  // Drops the earlier request, whether it still waits for the idle call or for its page to show,
  // so two pages opened in a row do not fight for the keyboard.
  m_focus_page.disconnect();
  // The empty deleter matters: this pointer never took a reference, so it must not release one
  // when it goes.
  helpers::WeakObject<Gtk::Widget> weak(Glib::RefPtr<Gtk::Widget>(&page, [](Gtk::Widget*) {}));
  m_focus_page = Glib::signal_idle().connect([this, weak] {
    auto widget = weak.get();
    auto* page = widget ? dynamic_cast<Worksheet*>(widget.get()) : nullptr;
    if (!page || page->is_closed()) return false;
    if (page->get_mapped()) {
      page->take_focus();
    } else {
      // A page not on screen yet cannot take the focus, so the request waits for its map signal.
      // The same connection member is used again, so a later request or stop() cancels this wait
      // too.
      m_focus_page = page->signal_map().connect([this, page] {
        m_focus_page.disconnect();
        page->take_focus();
      });
    }
    return false;
  });
}

// Returns true only when the page used the key. Focus on a tab picks that frame's visible page, no
// focus at all picks the page in front, and focus elsewhere in the window, such as a side pane,
// leaves the key alone.
bool PageBook::offer_key_to_page(guint keyval, Gdk::ModifierType state) {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(m_dock.get_grid()));
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  // Inside a page the page had the key already.
  if (focus && gtk_widget_get_ancestor(focus, PANEL_TYPE_WIDGET)) return false;
  GtkWidget* frame = focus ? gtk_widget_get_ancestor(focus, PANEL_TYPE_FRAME) : nullptr;
  if (focus && !frame) return false;
  Worksheet* page = frame ? worksheet_of(panel_frame_get_visible_child(PANEL_FRAME(frame))) : visible_page();
  return page && helpers::KeyActions::offer(*page, keyval, state);
}

Worksheet* PageBook::page_of_object(const contracts::ide::PageType& kind, const std::string& database,
                                    const std::string& schema, const std::string& object,
                                    const std::string& extend) const {
  using Identity = contracts::ide::PageType::Identity;
  // A kind without identity may have many pages. For the others an empty name means a new, unnamed
  // object, which never matches an open page: the name is `extend` for an EXTEND kind and `object`
  // for the rest.
  if (kind.identity == Identity::NONE || (kind.identity == Identity::EXTEND ? extend : object).empty()) return nullptr;
  for (auto it = m_worksheets.rbegin(); it != m_worksheets.rend(); ++it) {
    Worksheet* page = *it;
    if (std::type_index(typeid(*page)) != kind.type) continue;
    // Callers that know no schema apart from the database leave it empty.
    const bool same_schema = schema.empty() || page->get_schema().empty() || page->get_schema() == schema;
    // The extend of a page named by its object is the page's own (a designer keeps its statement there).
    const bool same_extend = kind.identity == Identity::OBJECT || page->get_extend() == extend;
    // Database and object must be equal even for an EXTEND kind. An empty schema on either side
    // matches: a request without one finds the page of "public", while "sales" against "public"
    // does not.
    if (page->get_database() == database && same_schema && page->get_object() == object && same_extend) return page;
  }
  return nullptr;
}

void PageBook::close_pages() {
  // Ends the work only: the pages stay docked and listed, so the list does not change under this
  // loop.
  for (auto* page : m_worksheets) page->close();
}

void PageBook::close_page() {
  if (auto* page = visible_page()) panel_widget_close(page->panel_gobj());
}

}  // namespace orvandel::interface::workspace
