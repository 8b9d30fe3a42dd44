#include "interface/repository/repository_pane.hpp"
#include "interface/helpers/owned_window.hpp"

#include <algorithm>

#include <gtk/gtk.h>

#include <gdkmm/frameclock.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/expression.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/inscription.h>
#include <gtkmm/stringsorter.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/app/app_icons.hpp"
#include "interface/contracts/ide/iobject_list.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/dialogs/input_dialog.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/helpers/key_actions.hpp"
#include "interface/helpers/popover_parent.hpp"
#include "interface/helpers/tree_view_helper.hpp"
#include "interface/repository/database_proxy.hpp"
#include "interface/repository/member_list.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/supports/database/session_transaction.hpp"

namespace orvandel::interface::repository {

using contracts::MetaItem;
using model::meta::DbObject;
using model::meta::MetaClassify;
using model::meta::MetaDatabase;
using model::meta::MetaObject;
using model::meta::MetaSchema;
using model::meta::MetaTable;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

// What one slice of a node's members may hold the main loop for. The rows that come into view
// cost most (the view makes a row widget for each of up to 200 rows about the visible ones), so
// slices start small and grow once those are made.
constexpr gint64 SLICE_MICROSECONDS = 10000;
constexpr std::size_t SMALLEST_SLICE = 20;
constexpr std::size_t LARGEST_SLICE = 50000;
// Once the window has shown a node's first rows the rest goes in ahead of drawing: a frame between
// two slices lays out and paints rows mostly out of sight. A frame still comes in at least this often.
constexpr gint64 BURST_MICROSECONDS = 30000;
constexpr int AHEAD_OF_DRAWING = GDK_PRIORITY_REDRAW - 5;
constexpr unsigned FRAME_WAIT_MILLISECONDS = 100;

bool is_classifier(const MetaObject& object) { return object.is_a<MetaClassify>(); }

// Kinds whose children the tree reads from the server.
bool loads_children(const MetaObject& object) {
  if (is_classifier(object)) return false;
  auto kind = object.character();
  return kind == DbObject::DATABASE || kind == DbObject::SCHEMA || kind == DbObject::TABLE;
}

// Classifier nodes whose members are read from the server when the node opens, not with the
// tables: a tree that only lists tables never waits for them.
bool reads_members(const MetaObject& object) {
  if (!is_classifier(object)) return false;
  auto kind = object.character();
  return kind == DbObject::FUNCTION || kind == DbObject::PROCEDURE || kind == DbObject::EVENT;
}

std::string lower(const std::string& text) {
  gchar* low = g_ascii_strdown(text.c_str(), -1);
  std::string result = low;
  g_free(low);
  return result;
}

std::string provider_of(const vossa::contracts::database::IConnection& connection) {
  auto server = connection.get_server();
  return server ? server->get_provider() : std::string();
}

// Reads the members of a classifier node that reads its own (on the connection's worker).
void read_members(vossa::contracts::database::IAdaptable& adapter, MetaClassify& classify) {
  auto schema = MetaSchema::create_with_names(classify.get_database(), classify.get_schema());
  adapter.fill_meta_object(*schema, false, true);
  model::meta::MetaList members;
  if (classify.character() == DbObject::EVENT) members.assign(schema->get_events().begin(), schema->get_events().end());
  else members.assign(schema->get_routines().begin(), schema->get_routines().end());
  std::erase_if(members, [&](const std::shared_ptr<MetaObject>& member) {
    return !member || member->character() != classify.character();
  });
  classify.get_children() = std::move(members);
  classify.set_filled(true);
}

}  // namespace

RepositoryPane::RepositoryPane() : Glib::ObjectBase("OrvandelRepositoryPane") {
  m_cancellable = Gio::Cancellable::create();
  m_scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  m_scroller->set_hexpand(true);
  m_scroller->set_vexpand(true);
  m_view = Gtk::make_managed<Gtk::ColumnView>();
  m_view->set_show_column_separators(false);
  m_view->set_show_row_separators(false);
  m_view->set_enable_rubberband(false);
  m_view->set_reorderable(false);
  m_view->add_css_class("rich-list");
  m_view->add_css_class("repository");
  m_scroller->set_child(*m_view);
  set_child(*m_scroller);

  auto factory = helpers::tree_row_factory([](const Glib::RefPtr<Gtk::TreeListRow>& row, guint,
                                              helpers::TreeRowCell& cell) {
    auto meta = std::dynamic_pointer_cast<MetaItem>(row ? row->get_item() : nullptr);
    if (!meta || meta->is_placeholder()) {
      cell.set_icon("content-loading-symbolic");
      cell.set_text(_("Loading..."));
      return;
    }
    const auto& object = *meta->get_object();
    int kind = static_cast<int>(object.character());
    const char* icon = "image-missing-symbolic";
    if (kind <= 46) icon = app::AppIcons::for_kind(kind);
    if (auto* column = dynamic_cast<const model::meta::MetaColumn*>(&object); column && column->get_is_primary_key())
      icon = app::AppIcons::for_kind(static_cast<int>(DbObject::PRIMARY));
    cell.set_icon(icon);
    cell.set_text(object.get_name());
  });

  auto column = Gtk::ColumnViewColumn::create(_("Database objects"), factory);
  column->set_resizable(true);
  column->set_expand(true);
  // Sorting by name keeps children under their parents (the row sorter below wraps it).
  auto by_name = Gtk::StringSorter::create(
      Gtk::ClosureExpression<Glib::ustring>::create([](const Glib::RefPtr<Glib::ObjectBase>& item) -> Glib::ustring {
        auto object = MetaItem::object_of(item);
        return object ? Glib::ustring(object->get_name()) : Glib::ustring();
      }));
  column->set_sorter(by_name);
  m_view->append_column(column);

  auto row_sorter = Glib::wrap(GTK_SORTER(gtk_tree_list_row_sorter_new(nullptr)));
  g_object_bind_property(m_view->gobj(), "sorter", row_sorter->gobj(), "sorter", G_BINDING_SYNC_CREATE);
  // The row sorter orders by place in the tree even with no column sorted, and for that keeps a key
  // and a row object for every member of every open node: most of what 20,000 tables cost. It goes
  // in only while the user sorts.
  m_sort_model = Gtk::SortListModel::create(nullptr, nullptr);
  m_view->get_sorter()->signal_changed().connect([this, row_sorter](Gtk::Sorter::Change) {
    const bool sorted = m_view->get_sorter()->get_order() != Gtk::Sorter::Order::NONE;
    if (sorted != static_cast<bool>(m_sort_model->get_sorter()))
      m_sort_model->set_sorter(sorted ? row_sorter : nullptr);
  });
  m_selection = Gtk::MultiSelection::create(m_sort_model);
  m_view->set_model(m_selection);
  m_selection->signal_selection_changed().connect([this](guint, guint) { selection_changed_handler(); });
  m_view->signal_activate().connect(sigc::mem_fun(*this, &RepositoryPane::activated_handler));

  m_context_menu = Gtk::make_managed<Gtk::PopoverMenu>();
  m_context_menu->set_has_arrow(false);
  helpers::attach_popover(GTK_WIDGET(m_context_menu->gobj()), GTK_WIDGET(m_view->gobj()));

  helpers::KeyActions::attach(
      *m_view, keys(),
      {{"rename",
        [this] {
          auto row = row_for_key(true);
          if (row) tree_list_rename(row);
          return row != nullptr;
        }},
       {"refresh",
        [this] {
          auto row = row_for_key(false);
          if (row) tree_list_refresh(row);
          return row != nullptr;
        }},
       {"open", [this] { return row_for_key(true) && helpers::ActionHelper::activate_action("repository", "open"); }}});
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_SECONDARY);
  click->signal_pressed().connect(sigc::mem_fun(*this, &RepositoryPane::clicked_handler));
  m_view->add_controller(click);
  helpers::add_text_drag_source(*m_view, [this] { return drag_text(); });
  // Answers from the server stop with the pane, which may go before its C++ object does.
  helpers::cancel_on_destroy(GTK_WIDGET(gobj()), m_cancellable->gobj());
}

void RepositoryPane::close() {
  m_cancellable->cancel();
  m_filler.disconnect();
  m_filler_frame.disconnect();
  m_filler_wait.disconnect();
  m_fillings.clear();
  m_pending_expand.reset();
}

RepositoryPane::~RepositoryPane() {
  m_cancellable->cancel();
  m_filler.disconnect();
  m_filler_frame.disconnect();
  m_filler_wait.disconnect();
  m_place_kept.disconnect();
  m_place_frame.disconnect();
}

void RepositoryPane::show_error(const std::string& text) {
  dialogs::MessageBox::error(helpers::ActionHelper::main_window()
                                 ? static_cast<Gtk::Widget*>(helpers::ActionHelper::main_window())
                                 : static_cast<Gtk::Widget*>(this),
                             text, "");
}

void RepositoryPane::initialize_async(contracts::ide::IWorkspace& workspace, const Connection& connection,
                                      AsyncCallback<void> callback) {
  m_workspace = &workspace;
  m_workspace_closed = workspace.get_cancellable();
  m_connection = connection;
  if (!connection) {
    if (callback) callback(std::make_shared<AsyncResult<void>>());
    return;
  }
  m_proxy = DatabaseProxy::factory(provider_of(*connection));
  m_menu.initialize(provider_of(*connection));
  build_tree(std::move(callback));
}

void RepositoryPane::initialize_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

void RepositoryPane::build_tree(AsyncCallback<void> callback) {
  auto server = m_connection->get_server();
  std::string initial = server ? server->get_initial() : std::string();
  // The database the tree will most likely open on is read right after the list, on the same
  // worker, instead of a turn of the main loop later; a guess the list proves wrong is dropped.
  const std::string likely = m_start_database.empty() ? initial : m_start_database;
  MetaPtr early = likely.empty() ? nullptr : MetaPtr(MetaDatabase::create_with_name(likely));
  read_databases([this, initial, callback, early](const Databases* read) {
    const Databases databases = read ? *read : Databases();
    std::string chosen = databases.count(m_start_database) ? m_start_database : initial;
    if (chosen.empty() && !databases.empty()) chosen = databases.begin()->first;
    auto root = Store::create();
    std::vector<Glib::RefPtr<MetaItem>> items;
    for (const auto& [name, schema] : databases)
      items.push_back(MetaItem::create(early && name == early->get_name() && name == chosen
                                           ? early
                                           : MetaPtr(MetaDatabase::create_with_name(name))));
    root->splice(0, 0, items);
    m_loading.clear();
    m_running.clear();
    if (early) m_running.insert(early.get());
    m_tree = Gtk::TreeListModel::create(root, sigc::mem_fun(*this, &RepositoryPane::create_child_model), false, false);
    m_tree->signal_items_changed().connect(sigc::mem_fun(*this, &RepositoryPane::tree_items_changed_handler));
    m_sort_model->set_model(m_tree);
    if (auto row = tree_list_locate(nullptr, chosen, false)) expand_table(row);
    if (callback) callback(std::make_shared<AsyncResult<void>>());
  });
  if (early) load_children(early);
}

void RepositoryPane::read_databases(std::function<void(const Databases*)> done) {
  auto connection = m_connection;
  m_connection->run_async<Databases>(
      [connection] { return helpers::DataHelper::list_databases(*connection); },
      [this, done = std::move(done)](const std::shared_ptr<AsyncResult<Databases>>& result) {
        Databases databases;
        try {
          databases = result->get();
        } catch (...) {
          show_error(
              Glib::ustring::compose(_("Load database failed: %1"), helpers::error_message(std::current_exception())));
          done(nullptr);
          return;
        }
        done(&databases);
      },
      m_cancellable);
}

Glib::RefPtr<Gio::ListModel> RepositoryPane::create_child_model(const Glib::RefPtr<Glib::ObjectBase>& item) {
  auto meta = std::dynamic_pointer_cast<MetaItem>(item);
  if (!meta || meta->is_placeholder()) return {};
  const auto& object = meta->get_object();
  auto* classify = dynamic_cast<MetaClassify*>(object.get());
  if (classify && (!reads_members(*classify) || (classify->is_filled() && !m_running.count(classify)))) {
    auto members = fill_in_slices(classify->get_children());
    if (members->size() == 0) return {};
    return members;
  }
  if (!classify && !loads_children(*object)) return {};
  auto store = Store::create();
  // The worker writes into an object while it reads it: only an idle object is looked at here.
  const bool idle = !m_running.count(object.get());
  if (!classify && idle && object->is_filled() && (object->character() != DbObject::DATABASE || [&] {
        auto provider = lower(provider_of(*m_connection));
        if (provider != "mariadb" && provider != "mysql") return true;
        auto& schemas = static_cast<MetaDatabase&>(*object).get_schemas();
        return schemas.empty() || !schemas.front() || schemas.front()->is_filled();
      }())) {
    fill_store(store, object);
    if (store->get_n_items() == 0) return {};
    return store;
  }
  // Until the server answers the node shows one "Loading..." row. Reading starts when that row
  // appears, that is when the node is expanded: merely showing a node does not read it.
  store->append(MetaItem::create_placeholder());
  m_loading[object.get()].push_back(helpers::WeakObject<Store>(store));
  return store;
}

void RepositoryPane::tree_items_changed_handler(guint position, guint removed, guint added) {
  // The last slice of a node's rows may be one row, and a place still waits for it.
  if (added > 1 || (added && m_place)) keep_place();
  // A "Loading..." row is alone in its node: rows that arrive together hold none, and looking at
  // each of thousands of tables would cost more than showing them.
  if (added != 1) return;
  for (guint i = position; i < position + added; ++i) {
    auto row = m_tree->get_row(i);
    auto item = row ? std::dynamic_pointer_cast<MetaItem>(row->get_item()) : nullptr;
    if (!item || !item->is_placeholder()) continue;
    auto parent = row->get_parent();
    auto object = parent ? MetaItem::object_of(parent->get_item()) : nullptr;
    if (object && m_running.insert(object.get()).second) load_children(object);
  }
}

void RepositoryPane::load_children(const MetaPtr& object) {
  auto connection = m_connection;
  const bool schemas_only = [&] {
    auto provider = lower(provider_of(*connection));
    return provider != "mariadb" && provider != "mysql";
  }();
  connection->run_async<void>(
      [connection, object, schemas_only] {
        auto adapter = connection->adapter();
        if (!adapter) return;
        if (auto* classify = dynamic_cast<MetaClassify*>(object.get())) {
          read_members(*adapter, *classify);
          return;
        }
        // Routines and events are read when their nodes open.
        const bool details = object->character() != DbObject::SCHEMA || schemas_only;
        adapter->fill_meta_object(*object, false, details);
        if (object->character() == DbObject::DATABASE && !schemas_only) {
          auto& schemas = static_cast<MetaDatabase&>(*object).get_schemas();
          if (!schemas.empty() && schemas.front()) adapter->fill_meta_object(*schemas.front(), false, false);
        }
      },
      [this, object](const std::shared_ptr<AsyncResult<void>>& result) {
        std::string failure;
        if (result->failed()) failure = helpers::error_message(result->error());
        auto waiting = std::move(m_loading[object.get()]);
        m_loading.erase(object.get());
        m_running.erase(object.get());
        for (auto& weak : waiting) {
          auto store = weak.get();
          if (!store) continue;
          // What was read before a failure is kept.
          auto fresh = Store::create();
          fill_store(fresh, object);
          std::vector<Glib::RefPtr<MetaItem>> items;
          for (guint i = 0; i < fresh->get_n_items(); ++i) items.push_back(fresh->get_item(i));
          store->splice(0, store->get_n_items(), items);
        }
        if (!failure.empty()) show_error(failure);
        if (m_pending_expand) {
          auto pending = m_pending_expand;
          m_pending_expand.reset();
          (*pending)();
        }
      },
      m_cancellable);
}

void RepositoryPane::fill_store(const Glib::RefPtr<Store>& store, const MetaPtr& object) {
  model::meta::MetaList children;
  auto* classify = dynamic_cast<MetaClassify*>(object.get());
  if (classify) children = classify->get_children();
  switch (classify ? DbObject::UNKNOWN : object->character()) {
    case DbObject::SCHEMA:
      if (m_proxy) m_proxy->build_classifier(static_cast<MetaSchema&>(*object), children);
      break;
    case DbObject::TABLE:
      for (const auto& column : static_cast<MetaTable&>(*object).get_columns()) children.push_back(column);
      break;
    case DbObject::DATABASE: {
      auto& schemas = static_cast<MetaDatabase&>(*object).get_schemas();
      auto provider = lower(provider_of(*m_connection));
      if (provider != "mariadb" && provider != "mysql") {
        children.assign(schemas.begin(), schemas.end());
      } else if (!schemas.empty() && schemas.front() && m_proxy) {
        m_proxy->build_classifier(*schemas.front(), children);
      }
      break;
    }
    default: break;
  }
  std::vector<Glib::RefPtr<MetaItem>> items;
  for (const auto& child : children)
    if (child) items.push_back(MetaItem::create(child));
  store->splice(0, store->get_n_items(), items);
}

Glib::RefPtr<MemberList> RepositoryPane::fill_in_slices(const std::vector<MetaPtr>& members) {
  auto list = MemberList::create(members);
  list->show_more(SMALLEST_SLICE);
  if (list->shown() == list->size()) return list;
  m_fillings.push_back({helpers::WeakObject<MemberList>(list)});
  m_slice_size = SMALLEST_SLICE;
  // The first slice is shown by a frame before the rest goes in.
  if (!m_filler.connected() && !m_filler_frame.connected()) fill_after_frame();
  return list;
}

void RepositoryPane::fill_after_frame() {
  m_burst_start = 0;
  auto go_on = [this](int priority) {
    m_filler_frame.disconnect();
    m_filler_wait.disconnect();
    m_filler = Glib::signal_idle().connect(sigc::mem_fun(*this, &RepositoryPane::fill_next_slice), priority);
  };
  // Connected in the frame's layout, the filler runs once the frame is painted.
  if (!after_next_layout(m_filler_frame, [go_on] { go_on(AHEAD_OF_DRAWING); })) {
    go_on(G_PRIORITY_DEFAULT_IDLE);
    return;
  }
  // A window that is not drawn has no frames.
  m_filler_wait = Glib::signal_timeout().connect(
      [go_on] {
        go_on(G_PRIORITY_DEFAULT_IDLE);
        return false;
      },
      FRAME_WAIT_MILLISECONDS);
}

bool RepositoryPane::after_next_layout(sigc::connection& waiting, std::function<void()> then) {
  auto clock = m_view->get_frame_clock();
  if (!clock) return false;
  waiting = clock->signal_layout().connect([&waiting, then = std::move(then)] {
    waiting.disconnect();
    then();
  });
  clock->request_phase(Gdk::FrameClock::Phase::LAYOUT);
  return true;
}

bool RepositoryPane::fill_next_slice() {
  if (!m_burst_start) m_burst_start = g_get_monotonic_time();
  while (!m_fillings.empty()) {
    auto list = m_fillings.front().list.get();
    if (!list || list->shown() == list->size()) {
      m_fillings.pop_front();
      continue;
    }
    const gint64 start = g_get_monotonic_time();
    list->show_more(m_slice_size);
    // The next slice is sized by what this one took: rows that come into view cost far more.
    const gint64 took = std::max<gint64>(g_get_monotonic_time() - start, 1);
    m_slice_size = std::clamp<std::size_t>(m_slice_size * SLICE_MICROSECONDS / took, SMALLEST_SLICE, LARGEST_SLICE);
    if (list->shown() == list->size()) m_fillings.pop_front();
    if (m_fillings.empty()) break;
    if (g_get_monotonic_time() - m_burst_start < BURST_MICROSECONDS) return true;
    fill_after_frame();
    return false;
  }
  m_burst_start = 0;
  // A place that waited while nodes filled goes back now: the last of them may have been a list no
  // view showed, whose slices asked for nothing.
  if (m_place) keep_place();
  return false;
}

void RepositoryPane::finish_filling(const Glib::RefPtr<Gio::ListModel>& children) {
  auto list = std::dynamic_pointer_cast<MemberList>(children);
  if (!list) return;
  for (auto it = m_fillings.begin(); it != m_fillings.end(); ++it) {
    if (it->list.get() != list) continue;
    m_fillings.erase(it);
    list->show_more(list->size());
    return;
  }
}

RepositoryPane::Row RepositoryPane::row_at(guint position) const {
  return std::dynamic_pointer_cast<Gtk::TreeListRow>(m_sort_model->get_object(position));
}

RepositoryPane::Row RepositoryPane::first_selected_or_first() const {
  auto selected = m_selection->get_selection();
  if (!selected->is_empty()) return row_at(selected->get_minimum());
  return m_sort_model->get_n_items() > 0 ? row_at(0) : nullptr;
}

void RepositoryPane::expand_table(const Row& row) {
  if (!row) return;
  row->set_expanded(true);
  // The children arrive from the server: continue once they are there.
  auto object = MetaItem::object_of(row->get_item());
  if (object && m_running.count(object.get())) {
    helpers::WeakObject<Gtk::TreeListRow> weak(row);
    m_pending_expand = std::make_shared<std::function<void()>>([this, weak] {
      if (auto again = weak.get()) expand_table(again);
    });
    return;
  }
  Row base = row;
  if (auto first = row->get_child_row(0)) {
    auto child = MetaItem::object_of(first->get_item());
    if (child && child->character() == DbObject::SCHEMA && !is_classifier(*child)) {
      first->set_expanded(true);
      base = first;
      if (m_running.count(child.get())) {
        helpers::WeakObject<Gtk::TreeListRow> weak(first);
        m_pending_expand = std::make_shared<std::function<void()>>([this, weak] {
          if (auto again = weak.get()) expand_table(again);
        });
        return;
      }
    }
  }
  for (guint i = 0;; ++i) {
    auto child = base->get_child_row(i);
    if (!child) break;
    auto object = MetaItem::object_of(child->get_item());
    if (!object || !is_classifier(*object) || object->character() != DbObject::TABLE) continue;
    child->set_expanded(true);
    if (auto table = child->get_child_row(0)) m_selection->select_item(table->get_position(), false);
    break;
  }
}

RepositoryPane::Row RepositoryPane::tree_list_locate(const Row& row, const std::string& name, bool select) {
  auto matches = [&](const Row& candidate) {
    auto object = candidate ? MetaItem::object_of(candidate->get_item()) : nullptr;
    return object && g_ascii_strcasecmp(object->get_name().c_str(), name.c_str()) == 0;
  };
  Row found;
  if (row) {
    if (row->get_expanded()) finish_filling(row->get_children());
    for (guint i = 0;; ++i) {
      auto child = row->get_child_row(i);
      if (!child) break;
      if (matches(child)) {
        found = child;
        break;
      }
    }
  } else {
    for (guint i = 0; i < m_sort_model->get_n_items(); ++i) {
      auto candidate = row_at(i);
      if (matches(candidate)) {
        found = candidate;
        break;
      }
    }
  }
  if (found && select) {
    // The selection is kept in display order; find the row there.
    for (guint i = 0; i < m_sort_model->get_n_items(); ++i)
      if (row_at(i) == found) m_selection->select_item(i, false);
  }
  return found;
}

void RepositoryPane::tree_list_refresh(const Row& given) {
  Row row = given ? given : (m_sort_model->get_n_items() > 0 ? row_at(0) : nullptr);
  if (!row) return;
  auto resettable = [](const Row& candidate) {
    auto object = candidate ? MetaItem::object_of(candidate->get_item()) : nullptr;
    return object && loads_children(*object);
  };
  Row target;
  if (resettable(row)) target = row;
  else if (resettable(row->get_parent())) target = row->get_parent();
  else if (auto parent = row->get_parent()) target = parent->get_parent();
  auto object = target ? MetaItem::object_of(target->get_item()) : nullptr;
  if (!object || m_running.count(object.get())) return;
  m_loading.erase(object.get());
  object->reset();
  if (object->character() == DbObject::DATABASE) static_cast<MetaDatabase&>(*object).get_schemas().clear();
  // What was open under the node opens again once its children are read (a designer's save
  // refreshes the database while the user works in its tables).
  Paths open;
  std::function<void(const Row&, Path)> walk = [&](const Row& parent, Path path) {
    for (guint i = 0;; ++i) {
      auto child = parent->get_child_row(i);
      if (!child) break;
      auto item = MetaItem::object_of(child->get_item());
      if (!item) continue;
      Path below = path;
      below.push_back(item->get_name());
      if (child->get_expanded()) {
        open.push_back(below);
        walk(child, below);
      }
    }
  };
  walk(target, {});
  // Where the user was, before the node's rows go: put back once they are read again.
  if (!m_place) m_place = m_scroller->get_vadjustment()->get_value();
  rebuild_row(target);
  if (!open.empty()) {
    helpers::WeakObject<Gtk::TreeListRow> weak(target);
    m_pending_expand = std::make_shared<std::function<void()>>([this, weak, open] {
      if (auto again = weak.get()) reopen(again, open);
    });
  }
  // A database's refresh also shows the databases made or dropped since.
  if (object->character() == DbObject::DATABASE) refresh_databases();
}

void RepositoryPane::refresh_object(const contracts::ide::SavedObject& saved) {
  if (auto row = tree_list_locate(nullptr, saved.database, false)) tree_list_refresh(row);
  else refresh_databases();
}

void RepositoryPane::refresh_databases() {
  if (!m_connection || !m_tree) return;
  read_databases([this, cancellable = m_cancellable](const Databases* read) {
    if (cancellable->is_cancelled() || !read) return;
    const Databases& databases = *read;
    auto root = std::dynamic_pointer_cast<Store>(m_tree->get_model());
    if (!root) return;
    // Both lists are in name order: one walk merges them.
    guint position = 0;
    auto next = databases.begin();
    while (position < root->get_n_items() || next != databases.end()) {
      auto item = position < root->get_n_items() ? root->get_item(position) : Glib::RefPtr<contracts::MetaItem>();
      const std::string shown = item ? item->get_object()->get_name() : std::string();
      if (item && (next == databases.end() || shown < next->first)) {
        root->remove(position);
      } else if (!item || next->first < shown) {
        root->insert(position++, contracts::MetaItem::create(MetaDatabase::create_with_name(next->first)));
        ++next;
      } else {
        ++position;
        ++next;
      }
    }
  });
}

void RepositoryPane::reopen(const Row& row, const Paths& open) {
  for (const auto& path : open) {
    Row at = row;
    for (const auto& name : path)
      if (!(at = at ? tree_list_locate(at, name, false) : nullptr)) break;
    if (at) at->set_expanded(true);
  }
}

void RepositoryPane::keep_place() {
  // GTK 4.8's list keeps no place across rows replaced under a node: it shows its end, and the next
  // press lands on another table. The place the user left is put back once the rows are laid out.
  if (m_place_kept.connected()) return;
  if (!m_place) m_place = m_scroller->get_vadjustment()->get_value();
  m_place_kept = Glib::signal_idle().connect(
      [this] {
        // A node still read puts its rows in later, and they ask again.
        if (is_loading() || !m_place || m_place_frame.connected()) return false;
        // The list sets its place from its rows at its next layout: the place is put back after
        // that, or the list's own would win, cut to its old height.
        if (!after_next_layout(m_place_frame, [this] {
              if (!is_loading()) put_place_back();
            }))
          put_place_back();
        return false;
      },
      Glib::PRIORITY_LOW);
}

void RepositoryPane::put_place_back() {
  // A pane already taken down from its window has no place to show.
  if (m_place && get_realized()) {
    auto kept = m_scroller->get_vadjustment();
    kept->set_value(std::min(*m_place, kept->get_upper() - kept->get_page_size()));
  }
  m_place.reset();
}

// An expanded node is read again now, so that the tree follows the server at once.
void RepositoryPane::rebuild_row(const Row& row) {
  if (!row || !row->get_expanded()) return;
  row->set_expanded(false);
  row->set_expanded(true);
}

bool RepositoryPane::tree_list_selected(Row& row) {
  auto selected = m_selection->get_selection();
  if (selected->is_empty()) {
    row = nullptr;
    return false;
  }
  row = row_at(selected->get_minimum());
  return static_cast<bool>(row);
}

void RepositoryPane::tree_list_rename(const Row& row) {
  auto object = row ? MetaItem::object_of(row->get_item()) : nullptr;
  if (!object) return;
  auto* dialog = new dialogs::InputDialog();
  dialog->initialize(_("Object new name"), _("Input new object name here"), object->get_name());
  dialog->set_title(_("Orvandel"));
  helpers::WeakObject<Gtk::TreeListRow> weak(row);
  dialog->signal_response().connect([this, weak](const std::string& text) { rename_to(weak.get(), text); });
  dialog->set_modal(true);
  helpers::present_owned(dialog, dynamic_cast<Gtk::Window*>(get_root()));
}

void RepositoryPane::rename_to(const Row& row, const std::string& typed) {
  auto object = row ? MetaItem::object_of(row->get_item()) : nullptr;
  if (!object || !m_connection) return;
  gchar* stripped = g_strstrip(g_strdup(typed.c_str()));
  std::string name = stripped;
  g_free(stripped);
  const std::string old_name = object->get_name();
  if (name.empty() || name == old_name) return;
  auto statement = m_connection->statement();
  if (!statement) return;
  std::string sql =
      statement->rename_object(object->character(), object->get_database(), object->get_schema(), old_name, name);
  helpers::WeakObject<Gtk::TreeListRow> weak(row);
  m_connection->run_async<std::int64_t>(
      [connection = m_connection, sql] {
        return vossa::supports::database::SessionTransaction::execute_committing(*connection, sql);
      },
      [this, object, old_name, name, weak](const std::shared_ptr<AsyncResult<std::int64_t>>& result) {
        if (result->failed()) {
          show_error(
              Glib::ustring::compose(_("Rename database object failed: %1"), helpers::error_message(result->error())));
          return;
        }
        // Only the page of exactly this object follows: same name and same database.
        if (auto* workspace = this->workspace()) {
          for (auto* sheet : workspace->get_worksheets()) {
            if (sheet->get_object() == old_name && sheet->get_database() == object->get_database()) {
              sheet->set_object(name);
              break;
            }
          }
        }
        object->set_name(name);
        // Showing the same item again makes the row rebind and show the new name.
        if (auto row = weak.get()) {
          if (auto parent = row->get_parent()) {
            if (auto members = std::dynamic_pointer_cast<MemberList>(parent->get_children())) {
              members->rebind(*object);
            } else if (auto store = std::dynamic_pointer_cast<Store>(parent->get_children())) {
              for (guint i = 0; i < store->get_n_items(); ++i) {
                auto item = store->get_item(i);
                if (item && item->get_object() == object) {
                  store->splice(i, 1, {item});
                  break;
                }
              }
            }
          }
        }
      },
      m_cancellable);
}

void RepositoryPane::tree_list_delete(const Row& row) {
  auto object = row ? MetaItem::object_of(row->get_item()) : nullptr;
  if (!object || !m_connection || is_classifier(*object)) return;
  auto statement = m_connection->statement();
  if (!statement) return;
  std::string sql =
      statement->drop_object(object->character(), object->get_database(), object->get_schema(), object->get_name(), "");
  helpers::WeakObject<Gtk::TreeListRow> weak_parent(row->get_parent());
  m_connection->run_async<std::int64_t>(
      [connection = m_connection, sql] {
        return vossa::supports::database::SessionTransaction::execute_committing(*connection, sql);
      },
      [this, object, weak_parent, cancellable = m_cancellable,
       closed = m_workspace_closed](const std::shared_ptr<AsyncResult<std::int64_t>>& result) {
        // An answer already on its way when the pane or its workspace went is dropped here.
        if (cancellable->is_cancelled() || (closed && closed->is_cancelled())) return;
        if (result->failed()) {
          show_error(Glib::ustring::compose(_("Delete object failed: %1"), helpers::error_message(result->error())));
          return;
        }
        if (auto* workspace = this->workspace()) {
          // Every page of the dropped object goes: its designer and its source alike.
          auto sheets = workspace->get_worksheets();
          for (auto it = sheets.rbegin(); it != sheets.rend(); ++it)
            if ((*it)->get_object() == object->get_name() && (*it)->get_database() == object->get_database())
              workspace->close_worksheet(**it);
        }
        if (auto parent = weak_parent.get()) tree_list_refresh(parent);
      },
      m_cancellable);
}

std::string RepositoryPane::drag_text() const {
  if (!m_connection) return {};
  auto builder = m_connection->builder();
  if (!builder) return {};
  std::string text;
  auto selected = m_selection->get_selection();
  for (guint i = 0; i < selected->get_size(); ++i) {
    auto row = row_at(selected->get_nth(i));
    auto object = row ? MetaItem::object_of(row->get_item()) : nullptr;
    if (!object || is_classifier(*object)) continue;
    if (object->character() == DbObject::COLUMN) {
      auto parent = MetaItem::object_of(row->get_parent() ? row->get_parent()->get_item() : nullptr);
      text += builder->quote_id_names({parent ? parent->get_name() : std::string(), object->get_name()}, ".");
    } else {
      text += builder->quote_id_object(*object, false);
    }
    text += ",";
  }
  if (!text.empty()) text.pop_back();
  return text;
}

contracts::ide::IWorkspace* RepositoryPane::workspace() const {
  return m_workspace_closed && m_workspace_closed->is_cancelled() ? nullptr : m_workspace;
}

void RepositoryPane::selection_changed_handler() {
  auto* workspace = this->workspace();
  if (!workspace) return;
  auto* explorer = workspace->get_explorer();
  if (!explorer || !explorer->get_connection()) return;
  auto row = first_selected_or_first();
  auto object = row ? MetaItem::object_of(row->get_item()) : nullptr;
  if (!object) return;
  std::string kind = lower(model::meta::to_string(object->character()));
  std::string explored = kind + "\n" + object->get_database() + "\n" + object->get_schema();
  // The list may have been switched to another kind since (its own toolbar): what it shows now
  // counts, not what the tree last asked for.
  auto* list = dynamic_cast<contracts::ide::IObjectList*>(explorer);
  const bool same_kind = list ? list->get_kind() == object->character() : explored == m_explored;
  if (same_kind && explored == m_explored && explorer->get_database() == object->get_database() &&
      explorer->get_schema() == object->get_schema())
    return;
  m_explored = explored;
  explorer->set_schema(object->get_schema());
  explorer->set_database(object->get_database());
  // A classifier node has the kind of its members: "Views" shows the views.
  helpers::ActionHelper::activate_action("explorer", kind);
}

const helpers::KeyGroup& RepositoryPane::keys() {
  static const helpers::KeyGroup group{"tree",
                                       _("Object tree keys"),
                                       _("Keys of the object tree"),
                                       {{"rename", {"F2"}}, {"refresh", {"F5"}}, {"open", {"Return", "KP_Enter"}}}};
  return group;
}

RepositoryPane::Row RepositoryPane::row_for_key(bool objects_only) const {
  if (m_selection->get_selection()->is_empty()) return nullptr;
  auto row = first_selected_or_first();
  auto object = row ? MetaItem::object_of(row->get_item()) : nullptr;
  if (!object || (objects_only && is_classifier(*object))) return nullptr;
  return row;
}

void RepositoryPane::clicked_handler(int, double x, double y) {
  // The menu is for the row under the pointer, selected first (alone, as the menu acts on one);
  // off the rows, for the selected one.
  const guint position = helpers::row_at(*m_view, x, y);
  if (position != GTK_INVALID_LIST_POSITION &&
      !(m_selection->is_selected(position) && m_selection->get_selection()->get_size() == 1))
    m_selection->select_item(position, true);
  auto row = first_selected_or_first();
  auto object = row ? MetaItem::object_of(row->get_item()) : nullptr;
  if (!object || !m_menu.update_menu_with_object(*m_context_menu, *object)) return;
  // Extensions may change the menu before it shows.
  m_signal_popup_menu.emit(m_context_menu);
  Gdk::Rectangle at(static_cast<int>(x), static_cast<int>(y), 0, 0);
  m_context_menu->set_pointing_to(at);
  m_context_menu->popup();
}

void RepositoryPane::activated_handler(guint) {
  auto row = first_selected_or_first();
  auto object = row ? MetaItem::object_of(row->get_item()) : nullptr;
  if (!object || is_classifier(*object)) return;
  helpers::ActionHelper::activate_action("repository", "open");
}

}  // namespace orvandel::interface::repository
