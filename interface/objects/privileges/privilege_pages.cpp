/*
 * Holds the editor pages for an account's privileges and memberships, and the privilege list they
 * share with the dialog. Each page follows the same path: initialize_async fetches the names and
 * builds the columns or rows, load fills them from the account's stored text, and save writes that
 * text back. Load needs the rows or columns to exist, so it belongs after initialization has
 * completed. Cells write into row objects, while changes made in code go to the rows first and
 * then redraw the cells. The m_showing flag keeps widget updates made by code from counting as
 * edits, and m_load_failed keeps save from writing lists that were never filled.
 */
#include "interface/objects/privileges/privilege_pages.hpp"

#include <adwaita.h>

#include <set>

#include <giomm/menu.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/inscription.h>
#include <gtkmm/listitem.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/switch.h>

#include "interface/contracts/object_picker.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/dialogs/object_dialog.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/helpers/tree_view_helper.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/privileges/privilege_dialog.hpp"
#include "interface/objects/privileges/privilege_texts.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_relation.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::objects {

using model::meta::MetaRelation;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;
using Strings = std::vector<std::string>;

namespace {

// Tells the caller that initialization has ended, also after a failed load. The result passed on
// is a fresh default one; the failure itself stays in m_load_failed and in the message already
// shown. An empty callback is skipped.
void complete(const AsyncCallback<void>& callback) {
  if (callback) callback(std::make_shared<AsyncResult<void>>());
}

Glib::RefPtr<Gtk::Expression<Glib::ustring>> string_expression() {
  return Gtk::PropertyExpression<Glib::ustring>::create(Gtk::StringObject::get_type(), "string");
}

// Redraws every row of a list, keeping its selection.
void redraw_rows(GListModel* store, const Glib::RefPtr<Gtk::MultiSelection>& selection) {
  // The copy is taken before the change is announced, because reporting every row as replaced can
  // alter the live selection.
  auto kept = selection->get_selection()->copy();
  const guint n = g_list_model_get_n_items(store);
  // Nothing in the store moves: reporting n rows removed and n added at position 0 makes the view
  // bind its cells again. The rows are plain fields that announce no change, so without this the
  // cells would keep showing old states.
  g_list_model_items_changed(store, 0, n, n);
  auto all = Gtk::Bitset::create();
  all->add_range(0, n);
  // The mask covers every position, so rows outside the kept set are unselected too. With three
  // rows and row 1 kept, rows 0 and 2 end up unselected.
  selection->set_selection(kept, all);
}

// Returns a snapshot in ascending order, since a bitset is read from its lowest value up.
// delete_selected relies on that order, and the snapshot stays valid while the rows or the
// selection change.
std::vector<guint> selected_positions(const Glib::RefPtr<Gtk::MultiSelection>& selection) {
  std::vector<guint> positions;
  auto set = selection->get_selection();
  for (guint i = 0; i < set->get_size(); ++i) positions.push_back(set->get_nth(i));
  return positions;
}

// A grid of rows over `selection`, scrolled, taking the room it gets.
Gtk::ScrolledWindow& scrolled_grid(Gtk::ColumnView& view, const Glib::RefPtr<Gtk::MultiSelection>& selection) {
  view.set_model(selection);
  view.set_show_row_separators(true);
  view.set_show_column_separators(true);
  view.add_css_class("data-table");
  auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
  scrolled->set_child(view);
  scrolled->set_expand(true);
  return *scrolled;
}

// A context menu that lives while it shows: a popover left on a list outlives the list's children.
// A click on a column's title is left to the title, which shows that column's own menu.
void popup_at(Gtk::Widget& anchor, const Glib::RefPtr<Gio::MenuModel>& menu, double x, double y) {
  // Walks from the widget under the pointer up to the anchor. The title is recognized by its type
  // name because GTK does not make that class public.
  for (auto* picked = anchor.pick(x, y); picked && picked != &anchor; picked = picked->get_parent())
    if (std::string(G_OBJECT_TYPE_NAME(picked->gobj())) == "GtkColumnViewTitle") return;
  auto* popover = new Gtk::PopoverMenu(menu);
  popover->set_has_arrow(false);
  // A parent set by hand has to be undone by hand, which is why the closing code calls unparent
  // before it deletes the popover.
  popover->set_parent(anchor);
  popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
  popover->signal_closed().connect([popover] {
    // The deletion waits for the main loop to be idle, because deleting the popover inside its own
    // closed signal would destroy it while that signal is still being emitted.
    Glib::signal_idle().connect_once([popover] {
      popover->unparent();
      delete popover;
    });
  });
  popover->popup();
}

// The state items ("Grant", and with `states` "Grant with option" and, with deny, "Deny"), "Revoke",
// and for the context menu the row commands.
Glib::RefPtr<Gio::Menu> state_menu(const std::string& group, const std::string& target, bool states, bool with_deny,
                                   const std::vector<std::pair<std::string, std::string>>& rows = {}) {
  auto menu = Gio::Menu::create();
  auto section = Gio::Menu::create();
  // Each item carries the target string as the action's parameter. Group "privilege-list" with
  // action "grant" gives "privilege-list.grant", and the handler learns from the target which rows
  // or which column to change.
  auto item = [&](Glib::RefPtr<Gio::Menu>& in, const char* label, const char* action) {
    auto entry = Gio::MenuItem::create(label, "");
    entry->set_action_and_target(group + "." + action, Glib::Variant<Glib::ustring>::create(target));
    in->append_item(entry);
  };
  item(section, _("Grant"), "grant");
  if (states) item(section, _("Grant with option"), "admin");
  if (with_deny) item(section, _("Deny"), "deny");
  menu->append_section(section);
  auto revoke = Gio::Menu::create();
  item(revoke, _("Revoke"), "revoke");
  menu->append_section(revoke);
  // Header menus pass "column" or a column number as their target, so they get no row commands
  // even if some are given.
  if (!rows.empty() && target == "selection") {
    auto commands = Gio::Menu::create();
    // The row commands carry no target, which matches the way "append", "select" and "delete" are
    // registered, as actions without a parameter.
    for (const auto& [label, action] : rows) commands->append(label, group + "." + action);
    menu->append_section(commands);
  }
  return menu;
}

}  // namespace

// ---- privilege rows with states ------------------------------------------------------------------

PrivilegeRow::PrivilegeRow() : Glib::ObjectBase(typeid(PrivilegeRow)) {}

// The new instance already holds one reference, which make_refptr_for_instance takes over without
// adding another. The letter starts out empty, which means no state.
Glib::RefPtr<PrivilegeRow> PrivilegeRow::create(const std::string& name) {
  auto row = Glib::make_refptr_for_instance<PrivilegeRow>(new PrivilegeRow());
  row->name = name;
  return row;
}

PrivilegeStateList::PrivilegeStateList(bool with_deny)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      m_with_deny(with_deny),
      m_choices(Gtk::StringList::create({""})),
      m_view(Gtk::make_managed<Gtk::ColumnView>()) {
  // The order of the choices has to match PrivilegeTexts::state_letters, since a chosen position
  // is used directly as an index into those letters. The empty choice stands at 0, and "Deny"
  // comes last so that leaving it out shifts no other position.
  m_choices->append(_("Grant"));
  m_choices->append(_("Grant with option"));
  if (with_deny) m_choices->append(_("Deny"));
  // The selection sits directly on the store with no sorting or filtering model between them, so a
  // selected position is also an index into m_store.
  m_selection = Gtk::MultiSelection::create(m_store);
  append(scrolled_grid(*m_view, m_selection));

  auto names = Gtk::SignalListItemFactory::create();
  names->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Inscription>();
    label->set_xalign(0);
    helpers::mark_row_cell(*label, item);
    item->set_child(*label);
  });
  // The view reuses cells for different rows while scrolling, so setup only creates the label and
  // bind gives it the text of the row it now shows.
  names->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto row = std::dynamic_pointer_cast<PrivilegeRow>(item->get_item());
    if (auto* label = dynamic_cast<Gtk::Inscription*>(item->get_child()); label && row) label->set_text(row->name);
  });
  auto name_column = Gtk::ColumnViewColumn::create(_("Privilege"), names);
  name_column->set_expand(true);
  m_view->append_column(name_column);

  auto states = Gtk::SignalListItemFactory::create();
  states->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* drop_down = Gtk::make_managed<Gtk::DropDown>(m_choices, string_expression());
    drop_down->set_show_arrow(false);
    drop_down->set_halign(Gtk::Align::CENTER);
    // The handler captures a plain pointer. A counted reference would form a ring, with the item
    // holding the drop-down, the drop-down its handler, and the handler the item.
    Gtk::ListItem* raw = item.get();
    drop_down->property_selected().signal_changed().connect([this, raw, drop_down] {
      // The row is looked up when the change happens rather than when the cell is made, so a
      // reused cell writes to the row it shows now.
      auto row = std::dynamic_pointer_cast<PrivilegeRow>(raw->get_item());
      const auto letters = PrivilegeTexts::state_letters(m_with_deny);
      const guint position = drop_down->get_selected();
      // Four cases end here: a value set by binding, a cell without a row, a position outside the
      // letters, and a letter the row already has. GTK_INVALID_LIST_POSITION is the largest guint,
      // so the range test catches it as well.
      if (m_showing || !row || position >= letters.size() || row->letter == letters[position]) return;
      row->letter = letters[position];
      m_signal_changed.emit();
    });
    helpers::mark_row_cell(*drop_down, item);
    item->set_child(*drop_down);
  });
  states->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto row = std::dynamic_pointer_cast<PrivilegeRow>(item->get_item());
    auto* drop_down = dynamic_cast<Gtk::DropDown*>(item->get_child());
    if (!row || !drop_down) return;
    auto position = PrivilegeTexts::state_position(row->letter, m_with_deny);
    // set_selected notifies at once, inside the call. Without the flag, merely scrolling a row
    // into view would run the handler meant for the user's choices.
    m_showing = true;
    // A letter without a position among the choices leaves the drop-down with nothing selected.
    // The row keeps that letter, so get_text still writes it until another state is chosen.
    drop_down->set_selected(position ? *position : GTK_INVALID_LIST_POSITION);
    m_showing = false;
  });
  auto state_column = Gtk::ColumnViewColumn::create(_("Action"), states);
  state_column->set_expand(true);
  // The target "column" is not "selection", so this menu sets every row of the list.
  state_column->set_header_menu(state_menu("privilege-list", "column", true, with_deny));
  m_view->append_column(state_column);

  auto actions = Gio::SimpleActionGroup::create();
  // Each action stands for one letter, and revoke for the empty one, so a single handler body
  // serves them all.
  const std::pair<const char*, const char*> letters[] = {{"grant", "G"}, {"admin", "W"}, {"deny", "D"}, {"revoke", ""}};
  for (const auto& [action, letter] : letters) {
    // Without deny the action does not exist at all, just as its menu item and its choice are
    // missing.
    if (std::string(action) == "deny" && !with_deny) continue;
    actions->add_action_with_parameter(
        action, Glib::VARIANT_TYPE_STRING, [this, letter = std::string(letter)](const Glib::VariantBase& parameter) {
          const auto target = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter);
          set_state(letter, target.get() == "selection");
        });
  }
  // The group belongs to this box, and the context menu's popover is parented to the view inside
  // it, so the action names are found on the way up from the popover.
  insert_action_group("privilege-list", actions);
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_SECONDARY);
  // The menu is built once, when the handler is connected, and used again for each click; only the
  // popover is new each time.
  click->signal_pressed().connect(
      [this, menu = state_menu("privilege-list", "selection", true, with_deny)](int, double x, double y) {
        // The menu acts on the selection: a click on a row outside it selects that row first.
        helpers::select_row_at(*m_view, m_selection, x, y);
        popup_at(*m_view, menu, x, y);
      });
  m_view->add_controller(click);
}

// Replaces the rows and with them their states: the new ones start without a letter. A text of
// states therefore has to be shown after this call, not before it.
void PrivilegeStateList::set_privileges(const std::vector<std::string>& names) {
  m_store->remove_all();
  for (const auto& name : names) m_store->append(PrivilegeRow::create(name));
}

// Rows "Select" with "G", "Insert" with no letter and "Drop" with "W" give the items "SELECT=G"
// and "DROP=W". With no state set, the item list is empty.
std::string PrivilegeStateList::get_text() const {
  std::vector<std::string> items;
  for (guint i = 0; i < m_store->get_n_items(); ++i) {
    auto row = m_store->get_item(i);
    if (!row->letter.empty()) items.push_back(PrivilegeTexts::upper(row->name) + "=" + row->letter);
  }
  return PrivilegeTexts::write_names(items);
}

// Replaces the letter of each row by what the text says for its name. It does not emit
// signal_changed, which lets a page load stored states without counting as edited.
void PrivilegeStateList::set_text(const std::string& text) {
  for (guint i = 0; i < m_store->get_n_items(); ++i) {
    auto row = m_store->get_item(i);
    row->letter = PrivilegeTexts::state_of(text, row->name);
  }
  redraw();
}

// Writes the letters into the rows, redraws once and emits signal_changed once for the whole
// batch. The cells bound again by the redraw do not emit, because binding raises m_showing.
void PrivilegeStateList::set_state(const std::string& letter, bool selected_only) {
  std::vector<guint> positions;
  if (selected_only) positions = selected_positions(m_selection);
  else
    for (guint i = 0; i < m_store->get_n_items(); ++i) positions.push_back(i);
  for (guint position : positions) m_store->get_item(position)->letter = letter;
  redraw();
  m_signal_changed.emit();
}

void PrivilegeStateList::redraw() { redraw_rows(G_LIST_MODEL(m_store->gobj()), m_selection); }

// ---- server privileges ---------------------------------------------------------------------------

StandardPrivilegePage::StandardPrivilegePage(const std::string& key, bool with_deny)
    : Glib::ObjectBase("OrvandelStandardPrivilegePage"), m_key(key), m_list(with_deny) {
  set_child(m_list);
  // The signal comes from a drop-down choice or from set_state, not from set_text, so loading an
  // account does not pass through here.
  m_list.signal_changed().connect([this] { make_dirty_and_event(); });
}

void StandardPrivilegePage::initialize_async(const Connection& conn, const std::string& database,
                                             const std::string& schema, AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  // The base class gets an empty callback, so the caller is told once, from the result handler
  // below, when the privilege names are in place.
  WorkPage::initialize_async(conn, database, schema, {});
  auto* raw = conn.get();
  conn->run_async<std::string>([raw] { return helpers::DataHelper::load_privileges(*raw, "Grant option,Proxy", {}); },
                               [this, callback](const std::shared_ptr<AsyncResult<std::string>>& result) {
                                 // The outcome is kept beyond this handler, because save has to
                                 // tell a list that could not be read from one in which nothing is
                                 // set.
                                 m_load_failed = result->failed();
                                 if (m_load_failed)
                                   dialogs::MessageBox::error(*this, _("Failed to load meta data"),
                                                              helpers::error_message(result->error()));
                                 else m_list.set_privileges(PrivilegeTexts::items(result->get()));
                                 m_dirty = false;
                                 complete(callback);
                               },
                               get_load_cancellable());
}

// An account without an entry under this key reads as the empty text, which clears every row left
// from an earlier account. An object that is not a MetaRelation leaves the rows as they were.
void StandardPrivilegePage::load(const MetaObjectPtr& object) {
  auto account = std::dynamic_pointer_cast<MetaRelation>(object);
  g_return_if_fail(account != nullptr);
  m_list.set_text(account->get_privilege(m_key).value_or(""));
  m_dirty = false;
}

void StandardPrivilegePage::save(const MetaObjectPtr& object) {
  auto account = std::dynamic_pointer_cast<MetaRelation>(object);
  g_return_if_fail(account != nullptr);
  // Cleared ahead of the test for a failed load, so the page no longer counts as edited even when
  // nothing is written.
  m_dirty = false;
  // Without the list, the empty page would revoke everything the account holds.
  if (m_load_failed) return;
  // An account that has no entry and gets no state stays without one; the empty text is written
  // only over an entry that exists.
  const std::string text = m_list.get_text();
  // An empty list is written too: it revokes what the account held.
  if (!text.empty() || account->get_privilege(m_key)) account->set_privilege(m_key, text);
  m_dirty = false;
}

// ---- object privileges ---------------------------------------------------------------------------

ObjectPrivilegeRow::ObjectPrivilegeRow() : Glib::ObjectBase(typeid(ObjectPrivilegeRow)) {}

// Makes one empty state per privilege column, so states[i] belongs to m_privileges[i]. The count
// is fixed here, which is why the privileges have to be known before rows are made.
Glib::RefPtr<ObjectPrivilegeRow> ObjectPrivilegeRow::create(const vossa::supports::database::PrivilegeKey& key,
                                                            std::size_t columns) {
  auto row = Glib::make_refptr_for_instance<ObjectPrivilegeRow>(new ObjectPrivilegeRow());
  row->type = key.type;
  row->database = key.database;
  row->name = key.name;
  row->column = key.column;
  row->states.assign(columns, "");
  return row;
}

// Rebuilds the key from the row's parts, so it can be compared with the stored keys. A database is
// identified by its database part alone; its name and column are ignored.
std::string ObjectPrivilegeRow::key() const {
  using vossa::supports::database::PrivilegeKey;
  if (type == "DATABASE") return PrivilegeKey::of_database(database).write();
  return PrivilegeKey::of_object(type, database, name, column).write();
}

// Column "note" of table "orders" shows as "orders.note", while a row without a column shows its
// bare name.
std::string ObjectPrivilegeRow::shown_name() const { return column.empty() ? name : name + "." + column; }

// One class serves both grids: with `states` a cell is a drop-down of letters, without it a
// switch. Deny needs states, so a switch grid drops `with_deny` even when it is passed as true.
ObjectPrivilegeGrid::ObjectPrivilegeGrid(bool states, bool with_deny, bool schema_mode)
    : m_states(states),
      m_with_deny(states && with_deny),
      m_schema_mode(schema_mode),
      m_choices(Gtk::StringList::create({""})),
      m_view(Gtk::make_managed<Gtk::ColumnView>()) {
  m_choices->append(_("Grant"));
  m_choices->append(_("Grant with option"));
  if (m_with_deny) m_choices->append(_("Deny"));
  m_selection = Gtk::MultiSelection::create(m_store);
  set_child(scrolled_grid(*m_view, m_selection));

  // Makes the handler for one letter. The target "selection" changes the selected rows; otherwise
  // it is a column number written by build_columns, so "2" with the letter "G" becomes
  // set_column(2, "G").
  auto on_target = [this](const std::string& letter) {
    return [this, letter](const Glib::VariantBase& parameter) {
      const std::string target = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
      if (target == "selection") set_selected(letter);
      else set_column(std::atoi(target.c_str()), letter);
    };
  };
  m_actions->add_action_with_parameter("grant", Glib::VARIANT_TYPE_STRING, on_target("G"));
  // A switch cannot show the grant option, so the action exists only in a state grid, as does its
  // menu item.
  if (m_states) m_actions->add_action_with_parameter("admin", Glib::VARIANT_TYPE_STRING, on_target("W"));
  m_actions->add_action_with_parameter("revoke", Glib::VARIANT_TYPE_STRING, on_target(""));
  // In schema mode the dialogs list the schemas of the profile's database, else every database.
  auto listed_database = [this](const Connection& connection) {
    // A connection without a server falls back to the empty name, which makes the dialog list the
    // databases.
    auto server = connection->get_server();
    return m_schema_mode && server ? server->get_initial() : std::string();
  };
  // The helper lambda is captured by copy, since the action outlives the constructor in which it
  // is a local variable. Without a connection no dialog opens.
  m_actions->add_action("append", [this, listed_database] {
    auto connection = get_connection();
    if (!connection) return;
    auto* dialog = new PrivilegeDialog(m_privileges, m_with_deny);
    dialog->initialize(connection, listed_database(connection));
    // Connected before the dialog is presented, so an answer cannot arrive unheard. The dialog's
    // answer carries states, and add_objects puts them into the new rows.
    dialog->signal_response().connect([this, dialog] { add_objects(dialog->selected_objects()); });
    present_owned(dialog);
  });
  // Picks objects without choosing states, so the rows it adds start out empty, unlike those from
  // "append".
  m_actions->add_action("select", [this, listed_database] {
    auto connection = get_connection();
    if (!connection) return;
    auto* dialog = new dialogs::ObjectDialog();
    dialog->initialize(connection, listed_database(connection));
    dialog->signal_response().connect([this, dialog] {
      // The two vectors run in step: parents[i] belongs to objects[i], and both are filled in the
      // same pass.
      std::vector<std::shared_ptr<model::meta::MetaObject>> objects;
      std::vector<std::shared_ptr<model::meta::MetaObject>> parents;
      for (const auto& [object, parent] : dialog->get_picker().ticked_objects_with_parents()) {
        objects.push_back(object);
        parents.push_back(parent);
      }
      add_picked(objects, parents);
    });
    present_owned(dialog);
  });
  m_actions->add_action("delete", [this] { delete_selected(); });
  // Registered under the same condition that puts "Deny" into the menus, so an item and its action
  // exist together.
  if (m_with_deny) m_actions->add_action_with_parameter("deny", Glib::VARIANT_TYPE_STRING, on_target("D"));
  insert_action_group("object-privilege-page", m_actions);
}

void ObjectPrivilegeGrid::initialize_async(const Connection& conn, const std::string& database,
                                           const std::string& schema, AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  WorkPage::initialize_async(conn, database, schema, {});
  // Gathers both results of the background work in one value. The task fills this value instead of
  // the page's members, which are assigned only in the result handler.
  struct Lists {
    std::string privileges;
    std::map<std::string, std::string> matrix;
  };
  // The matrix and the privilege names are asked for with the same kinds of object, so the columns
  // and the test for what a kind can take rest on the same request.
  const Strings contexts = {"Database", "Table", "Function", "Procedure"};
  // A state grid holds the grant option in its states, not in a column of its own.
  const std::string excluded = m_states ? "Grant option,Proxy" : "Proxy";
  auto* raw = conn.get();
  conn->run_async<Lists>(
      [raw, contexts, excluded] {
        Lists lists;
        raw->adapter()->load_privileges(lists.matrix, contexts);
        lists.privileges = helpers::DataHelper::load_privileges(*raw, excluded, contexts);
        return lists;
      },
      [this, callback](const std::shared_ptr<AsyncResult<Lists>>& result) {
        m_load_failed = result->failed();
        if (m_load_failed) {
          dialogs::MessageBox::error(*this, _("Failed to load meta data"), helpers::error_message(result->error()));
        } else {
          // The position of a name in this list becomes its column index, the index into each
          // row's states and the number in the header menu's target.
          m_privileges = PrivilegeTexts::items(result->get().privileges);
          m_matrix = result->get().matrix;
        }
        // Runs after the names are assigned, because it makes one column per privilege. It runs
        // after a failure too, so the icon, database and name columns and the context menu appear
        // anyway.
        build_columns();
        m_dirty = false;
        complete(callback);
      },
      get_load_cancellable());
}

// For the type "table" the entry under "TABLE" is looked up, so the matrix has to use upper-case
// kinds. If that entry lists SELECT and INSERT, a DROP column does not apply. An index past the
// last privilege never applies, whatever the type.
bool ObjectPrivilegeGrid::applies(const std::string& type, std::size_t column) const {
  if (column >= m_privileges.size()) return false;
  auto found = m_matrix.find(PrivilegeTexts::upper(type));
  // A kind the server's list does not name takes what the user sets.
  if (found == m_matrix.end() || found->second.empty()) return true;
  return PrivilegeTexts::has_privilege(found->second, m_privileges[column]);
}

// Compares without regard to case, so "select" finds a column named "Select". An unknown privilege
// gives -1, which set_column ignores.
int ObjectPrivilegeGrid::column_of(const std::string& privilege) const {
  for (std::size_t i = 0; i < m_privileges.size(); ++i)
    if (PrivilegeTexts::upper(m_privileges[i]) == PrivilegeTexts::upper(privilege)) return static_cast<int>(i);
  return -1;
}

// Creates the widget for one cell and connects its edits; which row it shows is settled later, in
// bind_cell. The caller places the widget in the list item.
Gtk::Widget* ObjectPrivilegeGrid::make_cell(const Glib::RefPtr<Gtk::ListItem>& item, std::size_t column) {
  Gtk::ListItem* raw = item.get();
  if (!m_states) {
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    toggle->set_valign(Gtk::Align::CENTER);
    // The column index is captured by value and stays the same for the cell's life, while the row
    // is read from the list item at each change, because cells are reused between rows.
    toggle->property_active().signal_changed().connect([this, raw, toggle, column] {
      auto row = std::dynamic_pointer_cast<ObjectPrivilegeRow>(raw->get_item());
      // Updates made by binding stop here, as does a change that leaves the row as it is, so the
      // page becomes dirty only through a real difference.
      if (m_showing || !row || row->on(column) == toggle->get_active()) return;
      row->states[column] = toggle->get_active() ? "G" : "";
      make_dirty_and_event();
    });
    return toggle;
  }
  auto* drop_down = Gtk::make_managed<Gtk::DropDown>(m_choices, string_expression());
  drop_down->set_show_arrow(false);
  drop_down->property_selected().signal_changed().connect([this, raw, drop_down, column] {
    auto row = std::dynamic_pointer_cast<ObjectPrivilegeRow>(raw->get_item());
    const auto letters = PrivilegeTexts::state_letters(m_with_deny);
    const guint position = drop_down->get_selected();
    // The size test comes before letters is indexed, so the "nothing selected" position never
    // reaches the array.
    if (m_showing || !row || position >= letters.size() || row->states[column] == letters[position]) return;
    row->states[column] = letters[position];
    make_dirty_and_event();
  });
  return drop_down;
}

void ObjectPrivilegeGrid::bind_cell(const Glib::RefPtr<Gtk::ListItem>& item, std::size_t column) {
  auto row = std::dynamic_pointer_cast<ObjectPrivilegeRow>(item->get_item());
  auto* cell = item->get_child();
  if (!row || !cell) return;
  // Covers the widget update in either kind of grid and is lowered again at the end. The early
  // return above comes before it, so the flag cannot be left raised.
  m_showing = true;
  if (auto* toggle = dynamic_cast<Gtk::Switch*>(cell)) toggle->set_active(row->on(column));
  else if (auto* drop_down = dynamic_cast<Gtk::DropDown*>(cell)) {
    auto position = PrivilegeTexts::state_position(row->states[column], m_with_deny);
    drop_down->set_selected(position ? *position : GTK_INVALID_LIST_POSITION);
  }
  // Set at every binding because one cell serves rows of different kinds: after a table that can
  // take this privilege it may show a function that cannot.
  cell->set_sensitive(applies(row->type, column));
  m_showing = false;
}

void ObjectPrivilegeGrid::build_columns() {
  // The field number selects the content: 0 is the icon, 1 the database and 2 the object's name.
  // The same number decides the widget made in setup, which bind then recognizes by its type.
  auto text_column = [this](const std::string& title, int field) {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([field](const Glib::RefPtr<Gtk::ListItem>& item) {
      Gtk::Widget* cell = field == 0 ? static_cast<Gtk::Widget*>(Gtk::make_managed<Gtk::Image>())
                                     : Gtk::make_managed<Gtk::Inscription>();
      helpers::mark_row_cell(*cell, item);
      item->set_child(*cell);
    });
    factory->signal_bind().connect([field](const Glib::RefPtr<Gtk::ListItem>& item) {
      // The icon follows from the row's type in lower case, so TABLE uses "orvandel-object-table".
      auto row = std::dynamic_pointer_cast<ObjectPrivilegeRow>(item->get_item());
      if (!row) return;
      if (auto* image = dynamic_cast<Gtk::Image*>(item->get_child()))
        image->set_from_icon_name("orvandel-object-" + Glib::ustring(row->type).lowercase());
      else if (auto* label = dynamic_cast<Gtk::Inscription*>(item->get_child()))
        label->set_text(field == 1 ? row->database : row->shown_name());
    });
    auto column = Gtk::ColumnViewColumn::create(title, factory);
    if (field == 0) column->set_fixed_width(30);
    else column->set_resizable(true);
    m_view->append_column(column);
  };
  text_column("", 0);
  text_column(m_schema_mode ? _("Schema") : _("Database"), 1);
  text_column(_("Object name"), 2);
  // Each factory captures its own index, so the cells of the third privilege column read and write
  // states[2] of whichever row they show.
  for (std::size_t index = 0; index < m_privileges.size(); ++index) {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([this, index](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto* cell = make_cell(item, index);
      cell->set_halign(Gtk::Align::CENTER);
      helpers::mark_row_cell(*cell, item);
      item->set_child(*cell);
    });
    factory->signal_bind().connect([this, index](const Glib::RefPtr<Gtk::ListItem>& item) { bind_cell(item, index); });
    auto column = Gtk::ColumnViewColumn::create(m_privileges[index], factory);
    column->set_resizable(true);
    // Each header acts on its own column.
    column->set_header_menu(state_menu("object-privilege-page", std::to_string(index), m_states, m_with_deny));
    m_view->append_column(column);
  }
  const std::vector<std::pair<std::string, std::string>> rows = {
      {_("Append"), "append"}, {_("Select object..."), "select"}, {_("Delete"), "delete"}};
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_SECONDARY);
  // The target "selection" also brings in the row commands, which the column headers do not offer.
  click->signal_pressed().connect([this, menu = state_menu("object-privilege-page", "selection", m_states, m_with_deny,
                                                           rows)](int, double x, double y) {
    // Selecting comes before the menu opens, because its actions work on the selection at the
    // moment they are chosen.
    helpers::select_row_at(*m_view, m_selection, x, y);
    popup_at(*m_view, menu, x, y);
  });
  m_view->add_controller(click);
}

void ObjectPrivilegeGrid::redraw() { redraw_rows(G_LIST_MODEL(m_store->gobj()), m_selection); }

// Changes only the row's data. Callers that alter rows already shown have to redraw afterwards;
// add_objects fills its row before it enters the store and needs no redraw.
void ObjectPrivilegeGrid::set_cell(const Glib::RefPtr<ObjectPrivilegeRow>& row, std::size_t column,
                                   const std::string& letter) {
  // A privilege the object's kind cannot take is never set; clearing it is always allowed.
  if (letter.empty() || applies(row->type, column)) row->states[column] = letter;
}

// Sets one privilege on every row, selected or not, passing over rows whose kind cannot take it.
// An index outside the columns changes nothing and leaves the page's dirty state alone.
void ObjectPrivilegeGrid::set_column(int column, const std::string& letter) {
  if (column < 0 || static_cast<std::size_t>(column) >= m_privileges.size()) return;
  for (guint i = 0; i < m_store->get_n_items(); ++i)
    set_cell(m_store->get_item(i), static_cast<std::size_t>(column), letter);
  redraw();
  make_dirty_and_event();
}

// Sets every privilege column of the selected rows. "Grant" on a table and a function fills in
// each row just the privileges its kind can take, while "Revoke" empties them all.
void ObjectPrivilegeGrid::set_selected(const std::string& letter) {
  for (guint position : selected_positions(m_selection)) {
    auto row = m_store->get_item(position);
    for (std::size_t column = 0; column < m_privileges.size(); ++column) set_cell(row, column, letter);
  }
  redraw();
  make_dirty_and_event();
}

// Builds a row for each key and fills it before appending, so the view binds it with its final
// states. Keys with an empty state text still add a row, and that alone makes the page dirty.
void ObjectPrivilegeGrid::add_objects(const std::map<std::string, std::string>& objects) {
  for (const auto& [key, states] : objects) {
    auto row = ObjectPrivilegeRow::create(PrivilegeTexts::read_key(key), m_privileges.size());
    for (std::size_t column = 0; column < m_privileges.size(); ++column) {
      // The state text is searched for each column's privilege, so a privilege in the text that
      // has no column here is passed over.
      std::string letter = PrivilegeTexts::state_of(states, m_privileges[column]);
      // A switch tells only granted from not.
      if (!m_states) letter = letter == "G" || letter == "W" ? "G" : "";
      // Goes through set_cell because the dialog applies one state list to all ticked objects, and
      // some of those privileges may not suit this object's kind.
      set_cell(row, column, letter);
    }
    m_store->append(row);
  }
  if (!objects.empty()) make_dirty_and_event();
}

void ObjectPrivilegeGrid::delete_selected() {
  auto positions = selected_positions(m_selection);
  if (positions.empty()) return;
  // Removes from the highest position down. With rows 1 and 3 selected, 3 goes first and 1 still
  // names the right row; in the other order row 3 would have moved to 2.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) m_store->remove(*it);
  make_dirty_and_event();
}

// The account stores a list of keys under "OBJECT" and the privileges of each object under its own
// key, so reading takes two steps. The privilege columns have to be known already, since they fix
// the number of states in each row.
void ObjectPrivilegeGrid::load(const MetaObjectPtr& object) {
  auto account = std::dynamic_pointer_cast<MetaRelation>(object);
  g_return_if_fail(account != nullptr);
  m_store->remove_all();
  // Remembered until save, which uses these keys to find the objects whose rows have been deleted
  // since.
  m_loaded_keys = PrivilegeTexts::items(account->get_privilege("OBJECT").value_or(""));
  for (const auto& key : m_loaded_keys) {
    const std::string list = account->get_privilege(key).value_or("");
    auto row = ObjectPrivilegeRow::create(PrivilegeTexts::read_key(key), m_privileges.size());
    // Writes the states directly, without the test in set_cell; a privilege that does not suit the
    // row's kind is left out when saving.
    for (std::size_t column = 0; column < m_privileges.size(); ++column)
      row->states[column] = m_states ? PrivilegeTexts::object_state(list, m_privileges[column])
                                     : (PrivilegeTexts::has_privilege(list, m_privileges[column]) ? "G" : "");
    m_store->append(row);
  }
  m_dirty = false;
}

// First empties every key that was loaded, then writes the rows. If "TABLE:shop.a" and
// "TABLE:shop.b" were loaded and the row of b was deleted, a gets its privileges back in the
// second step and b stays empty, which revokes them.
void ObjectPrivilegeGrid::save(const MetaObjectPtr& object) {
  auto account = std::dynamic_pointer_cast<MetaRelation>(object);
  g_return_if_fail(account != nullptr);
  m_dirty = false;
  // Without the privilege columns every row would read as emptied and lose its privileges.
  if (m_load_failed) return;
  // An object that lost its row loses its privileges.
  for (const auto& key : m_loaded_keys) account->set_privilege(key, "");
  std::vector<std::string> keys;
  for (guint i = 0; i < m_store->get_n_items(); ++i) {
    auto row = m_store->get_item(i);
    std::vector<std::string> items;
    for (std::size_t column = 0; column < m_privileges.size(); ++column) {
      const std::string& letter = row->states[column];
      // Skips empty cells and privileges the kind cannot take, so neither appears in the stored
      // list.
      if (letter.empty() || !applies(row->type, column)) continue;
      const std::string name = PrivilegeTexts::upper(m_privileges[column]);
      if (m_states) items.push_back(name + "=" + letter);
      else if (row->on(column)) items.push_back(name);
    }
    const std::string key = row->key();
    // Written even when no item is left, so that a row whose cells were all cleared loses its
    // privileges.
    account->set_privilege(key, PrivilegeTexts::write_names(items));
    // A state grid lists every row under "OBJECT", while a switch grid lists only rows with a
    // privilege switched on. The search keeps a key that occurs in two rows from being listed
    // twice.
    if ((!items.empty() || m_states) && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  // The list of keys may be written empty, but only over an entry that exists; an account that
  // never had object privileges gets none.
  if (!keys.empty() || account->get_privilege("OBJECT"))
    account->set_privilege("OBJECT", PrivilegeTexts::write_names(keys));
  m_dirty = false;
}

// Gives the empty text for a kind that has no key and for a column without its table;
// selected_objects and add_picked leave such objects out.
std::string ObjectPrivilegeGrid::key_of(const model::meta::MetaObject& object, const model::meta::MetaObject* table) {
  using model::meta::DbObject;
  using vossa::supports::database::PrivilegeKey;
  // An object that names no database is filed under its schema, so the database part of the key is
  // filled on servers that use either level.
  auto database_of = [](const model::meta::MetaObject& each) {
    return each.get_database().empty() ? each.get_schema() : each.get_database();
  };
  const std::string database = database_of(object);
  switch (object.character()) {
    case DbObject::DATABASE: return PrivilegeKey::of_database(object.get_name()).write();
    // A schema takes the place of a database in the key, in line with schema mode, where the
    // grid's database column is titled "Schema".
    case DbObject::SCHEMA: return PrivilegeKey::of_database(object.get_name()).write();
    // A view takes the privileges of a table, and is granted as one.
    case DbObject::TABLE:
    case DbObject::VIEW: return PrivilegeKey::of_object("TABLE", database, object.get_name()).write();
    case DbObject::FUNCTION: return PrivilegeKey::of_object("FUNCTION", database, object.get_name()).write();
    case DbObject::PROCEDURE: return PrivilegeKey::of_object("PROCEDURE", database, object.get_name()).write();
    case DbObject::COLUMN:
      if (!table) return {};
      // Database and name come from the table, and only the last part from the column itself:
      // column "note" of "orders" in "shop" gives the parts "shop", "orders" and "note".
      return PrivilegeKey::of_object("COLUMN", database_of(*table), table->get_name(), object.get_name()).write();
    default: return {};
  }
}

// Adds rows for picked objects that are not in the grid yet, each without privileges. Rows already
// there keep their states.
void ObjectPrivilegeGrid::add_picked(const std::vector<std::shared_ptr<model::meta::MetaObject>>& objects,
                                     const std::vector<std::shared_ptr<model::meta::MetaObject>>& parents) {
  std::set<std::string> listed;
  for (guint i = 0; i < m_store->get_n_items(); ++i) listed.insert(m_store->get_item(i)->key());
  // A map holds each key once, so an object picked twice in one answer still adds a single row.
  std::map<std::string, std::string> added;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i]) continue;
    // The parents may be fewer than the objects. A missing one counts as null, which matters only
    // for columns: they get no key then and are skipped.
    const auto* parent = i < parents.size() ? parents[i].get() : nullptr;
    const std::string key = key_of(*objects[i], parent);
    if (!key.empty() && !listed.count(key)) added[key] = "";
  }
  add_objects(added);
}

// Glib::ObjectBase is a virtual base, so the most derived class has to initialize it, and with it
// the type name. The two false values choose switches and no deny.
ObjectPrivilegeSimple::ObjectPrivilegeSimple(bool schema_mode)
    : Glib::ObjectBase("OrvandelObjectPrivilegeSimple"), ObjectPrivilegeGrid(false, false, schema_mode) {}

ObjectPrivilegePage::ObjectPrivilegePage(bool with_deny, bool schema_mode)
    : Glib::ObjectBase("OrvandelObjectPrivilegePage"), ObjectPrivilegeGrid(true, with_deny, schema_mode) {}

// ---- account lists ---------------------------------------------------------------------------------

SwitchTemplatePage::SwitchTemplatePage(const std::string& key, const std::string& icon, const std::string& content,
                                       int column, const std::string& initials, const std::string& excludes,
                                       bool with_option, const std::string& option_label)
    : Glib::ObjectBase("OrvandelSwitchTemplatePage"),
      m_key(key),
      m_icon(icon),
      m_content(content),
      m_column(column),
      m_initials(initials),
      m_excludes(excludes),
      m_with_option(with_option),
      m_option_label(option_label),
      m_group(ADW_PREFERENCES_GROUP(adw_preferences_group_new())) {
  auto* clamp = adw_clamp_new();
  // The list grows no wider than 600, and above a width of 500 it begins to fall behind the space
  // available.
  adw_clamp_set_maximum_size(ADW_CLAMP(clamp), 600);
  adw_clamp_set_tightening_threshold(ADW_CLAMP(clamp), 500);
  adw_clamp_set_child(ADW_CLAMP(clamp), GTK_WIDGET(m_group));
  auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
  scrolled->set_margin_top(10);
  scrolled->set_vexpand(true);
  // Uses the C function because the clamp is a plain libadwaita widget without a C++ wrapper here.
  gtk_scrolled_window_set_child(scrolled->gobj(), clamp);
  set_child(*scrolled);
}

// The names come from one of two sources. With a negative column, m_content is itself the list of
// names, and the callback runs before this method returns. Otherwise m_content is a query, and the
// names are the values of the given result column, read in the background.
void SwitchTemplatePage::initialize_async(const Connection& conn, const std::string& database,
                                          const std::string& schema, AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  WorkPage::initialize_async(conn, database, schema, {});
  if (m_column < 0) {
    build_rows(PrivilegeTexts::items(m_content));
    m_dirty = false;
    complete(callback);
    return;
  }
  auto* raw = conn.get();
  conn->run_async<Strings>(
      [raw, query = m_content, column = static_cast<unsigned>(m_column)] {
        return helpers::DataHelper::load_values_array(*raw, query, column);
      },
      [this, callback](const std::shared_ptr<AsyncResult<Strings>>& result) {
        // Kept for save, which could not otherwise tell a failed query from one that found no
        // accounts.
        m_load_failed = result->failed();
        if (m_load_failed) dialogs::MessageBox::error(*this, helpers::error_message(result->error()), "");
        else build_rows(result->get());
        m_dirty = false;
        complete(callback);
      },
      get_load_cancellable());
}

void SwitchTemplatePage::build_rows(const std::vector<std::string>& names) {
  // An account name may hold a comma: the whole text is one name as well as a list of them.
  auto listed = [](const std::string& list, const std::string& name) {
    // The whole text is tried first: for an excluded account named "smith, j" the split list would
    // hold only its pieces and the account would be offered.
    if (PrivilegeTexts::same_account(name, list)) return true;
    for (const auto& item : PrivilegeTexts::items(list))
      if (PrivilegeTexts::same_account(name, item)) return true;
    return false;
  };
  for (const auto& name : names) {
    // The account itself is never its own role or member.
    if (name.empty() || listed(m_excludes, name)) continue;
    // The stored spelling starts as the shown name and is replaced in load when the object's list
    // spells the account differently.
    Row row{name, name, adw_action_row_new(), gtk_switch_new(), nullptr};
    gtk_widget_set_valign(row.toggle, GTK_ALIGN_CENTER);
    adw_action_row_add_suffix(ADW_ACTION_ROW(row.row), row.toggle);
    // Makes a click anywhere on the row act on its switch.
    adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row.row), row.toggle);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row.row), name.c_str());
    // Names are shown as they are: with markup on, a "<" or "&" in an account name would be read
    // as markup.
    adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row.row), FALSE);
    gtk_widget_set_name(row.row, name.c_str());
    adw_action_row_add_prefix(ADW_ACTION_ROW(row.row), gtk_image_new_from_icon_name(m_icon.c_str()));
    if (m_with_option) {
      row.check = gtk_check_button_new_with_label(m_option_label.c_str());
      gtk_widget_set_valign(row.check, GTK_ALIGN_CENTER);
      adw_action_row_add_suffix(ADW_ACTION_ROW(row.row), row.check);
    }
    // Set before the change handlers are connected further down, so the initial states do not mark
    // the page as edited.
    gtk_switch_set_active(GTK_SWITCH(row.toggle), !m_initials.empty() && listed(m_initials, name));
    adw_preferences_group_add(m_group, row.row);
    m_rows.push_back(row);
  }
  if (m_rows.empty() && !m_empty_text.empty()) adw_preferences_group_set_description(m_group, m_empty_text.c_str());
  // The handlers are connected in a second pass and keep an index instead of a reference, because
  // the vector may move its rows while it grows.
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    mysql::FormRows::on_notify(m_rows[i].toggle, "active", [this, i] {
      if (m_showing) return;
      auto& row = m_rows[i];
      // A role switched off keeps no admin option.
      if (!gtk_switch_get_active(GTK_SWITCH(row.toggle)) && row.check)
        gtk_check_button_set_active(GTK_CHECK_BUTTON(row.check), FALSE);
      make_dirty_and_event();
    });
    if (m_rows[i].check)
      mysql::FormRows::on_notify(m_rows[i].check, "active", [this, i] {
        if (m_showing) return;
        auto& row = m_rows[i];
        // Ticking the option also switches the account on, since an option means nothing without
        // the membership. The two handlers cannot chase each other: switching on leaves the check
        // box alone, and unticking leaves the switch alone.
        if (gtk_check_button_get_active(GTK_CHECK_BUTTON(row.check)))
          gtk_switch_set_active(GTK_SWITCH(row.toggle), TRUE);
        make_dirty_and_event();
      });
  }
}

// Behaves like a user's edit: m_showing is not raised, so the handlers run and mark the page
// dirty. The option is set last, and ticking it switches the row on again, so turning an account
// off takes `option` as false too.
void SwitchTemplatePage::set_active(const std::string& name, bool on, bool option) {
  for (auto& row : m_rows) {
    if (!PrivilegeTexts::same_account(row.name, name)) continue;
    gtk_switch_set_active(GTK_SWITCH(row.toggle), on);
    if (row.check) gtk_check_button_set_active(GTK_CHECK_BUTTON(row.check), option);
  }
}

void SwitchTemplatePage::load(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  const std::string text = object->get_attribute_or(m_key);
  const auto memberships = PrivilegeTexts::read_memberships(text);
  // While the flag is raised the handlers neither couple switch and check box nor mark the page
  // dirty, so both show exactly what is stored.
  m_showing = true;
  for (auto& row : m_rows) {
    // Reset for every row first, so a spelling kept from an object loaded earlier cannot reach the
    // next one.
    row.stored = row.name;
    bool on = false;
    bool admin = false;
    // The search goes on after a match, so if the list names an account twice, the last entry
    // decides the option and the spelling.
    for (const auto& membership : memberships)
      if (PrivilegeTexts::same_account(membership.name, row.name)) {
        on = true;
        admin = membership.admin;
        row.stored = membership.name;
      }
    gtk_switch_set_active(GTK_SWITCH(row.toggle), on);
    if (row.check) gtk_check_button_set_active(GTK_CHECK_BUTTON(row.check), admin);
  }
  m_showing = false;
  m_dirty = false;
}

void SwitchTemplatePage::save(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  // Cleared before the early return as well, so the page does not stay dirty after a failed load.
  m_dirty = false;
  // Without the names, the empty page would end every membership.
  if (m_load_failed) return;
  std::vector<PrivilegeTexts::Membership> memberships;
  std::vector<std::string> names;
  for (const auto& row : m_rows) {
    if (!gtk_switch_get_active(GTK_SWITCH(row.toggle))) continue;
    // A row without a check box never has the option, and the null test keeps GTK from being asked
    // about a missing widget.
    const bool admin = row.check && gtk_check_button_get_active(GTK_CHECK_BUTTON(row.check));
    memberships.push_back({row.stored, admin});
    names.push_back(row.stored);
  }
  // Accounts "ann" with the option and "bob" without it are stored as "ann=true,bob=false" when
  // the page has options, and otherwise as "ann,bob".
  const std::string text =
      m_with_option ? PrivilegeTexts::write_memberships(memberships) : PrivilegeTexts::write_names(names);
  // Switching off the last account writes the empty text over the stored list, while an object
  // that never had the attribute is left without it.
  if (!text.empty() || object->get_attribute(m_key)) object->set_attribute(m_key, text);
  m_dirty = false;
}

}  // namespace orvandel::interface::objects
