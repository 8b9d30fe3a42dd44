/*
 * Lets the user tick databases and the objects inside them in a tree, and choose one set of
 * privilege states that applies to everything ticked. initialize loads the databases as roots; the
 * tree model then asks children_of for deeper rows, and expand creates the fixed groups under a
 * database or queries the names under a group. Ticks live in the items, not in the recycled check
 * buttons, and selected_objects gathers them from the flat m_items list. Answers to queries check
 * the shared cancellable before they touch the dialog.
 */
#include "interface/objects/privilege_dialog.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/image.h>
#include <gtkmm/inscription.h>
#include <gtkmm/listitem.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/treeexpander.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/dialogs/object_dialog.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/objects/privilege_pages.hpp"
#include "interface/objects/privilege_texts.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/db_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iexplorable.hpp"

namespace orvandel::interface::objects {

using model::meta::DbObject;
using Strings = std::vector<std::string>;

namespace {

// The names in the first column of an explorer list.
Strings names_of(const Glib::RefPtr<model::data::TableModel>& rows) {
  Strings names;
  // A null table gives an empty list, and a row without text in its first column is skipped, so
  // there can be fewer names than rows.
  for (guint row = 0; rows && row < rows->get_n_rows(); ++row)
    if (auto text = rows->get_text_at(0, row)) names.emplace_back(*text);
  return names;
}

// A folder shown under each database. `type` goes into the keys of the objects below it, while
// `kind` selects what the explorer loads; tables and views differ in `kind` but share the type
// TABLE. `title` is only marked for translation here and has to be passed through _() where it is
// used.
struct Group {
  const char* type;
  DbObject kind;
  const char* title;
};
const Group groups[] = {{"TABLE", DbObject::TABLE, N_("Tables")},
                        {"TABLE", DbObject::VIEW, N_("Views")},
                        {"FUNCTION", DbObject::FUNCTION, N_("Functions")},
                        {"PROCEDURE", DbObject::PROCEDURE, N_("Procedures")}};

}  // namespace

PrivilegeObjectItem::PrivilegeObjectItem() : Glib::ObjectBase(typeid(PrivilegeObjectItem)) {}

Glib::RefPtr<PrivilegeObjectItem> PrivilegeObjectItem::create(const std::string& type, const std::string& database,
                                                              const std::string& name, bool group) {
  auto item = Glib::make_refptr_for_instance<PrivilegeObjectItem>(new PrivilegeObjectItem());
  item->type = type;
  item->database = database;
  item->name = name;
  item->group = group;
  return item;
}

std::string PrivilegeObjectItem::key() const {
  // A database stands for everything in it: an item of type DATABASE for shop gives the parts
  // DATABASE, shop and *, while a table orders in it gives TABLE, shop and orders.
  return PrivilegeTexts::write_key({type, database, type == "DATABASE" ? "*" : name});
}

PrivilegeDialog::PrivilegeDialog(const std::vector<std::string>& privileges, bool with_deny)
    : Glib::ObjectBase("OrvandelPrivilegeDialog"),
      m_rights(Gtk::make_managed<PrivilegeStateList>(with_deny)),
      m_objects(Gtk::make_managed<Gtk::ColumnView>()) {
  // Destroyed from outside, the widgets go before this object: a late answer must not reach them.
  signal_destroy().connect([closing = m_cancellable] { closing->cancel(); });
  set_title(_("Add privileges"));
  set_default_size(800, 500);
  set_modal(true);
  m_rights->set_privileges(privileges);

  auto* root = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
  root->append(*Gtk::make_managed<Gtk::HeaderBar>());
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
  body->set_margin(5);
  body->set_vexpand(true);
  auto* paned = Gtk::make_managed<Gtk::Paned>(Gtk::Orientation::HORIZONTAL);
  paned->set_position(300);
  paned->set_vexpand(true);
  auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
  scrolled->set_child(*m_objects);
  paned->set_start_child(*scrolled);
  paned->set_end_child(*m_rights);
  body->append(*paned);
  body->append(dialogs::ObjectDialog::cancel_save_row(*this, m_signal_response));
  root->append(*body);
  set_content(*root);

  // Passthrough is off, so the model hands out TreeListRow wrappers, which the casts in the
  // factory handlers rely on. Autoexpand is off, so rows start collapsed.
  m_tree = Gtk::TreeListModel::create(
      m_roots, [this](const Glib::RefPtr<Glib::ObjectBase>& item) { return children_of(item); }, false, false);
  m_objects->set_model(Gtk::SingleSelection::create(m_tree));
  m_objects->add_css_class("data-table");
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto* expander = Gtk::make_managed<Gtk::TreeExpander>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    box->append(*check);
    box->append(*Gtk::make_managed<Gtk::Image>());
    auto* label = Gtk::make_managed<Gtk::Inscription>();
    label->set_hexpand(true);
    box->append(*label);
    expander->set_child(*box);
    list_item->set_child(*expander);
    // The handler belongs to a widget that the list item holds, so capturing a RefPtr here would
    // make a reference cycle and keep both alive.
    Gtk::ListItem* raw = list_item.get();
    check->signal_toggled().connect([raw, check] {
      // The item is looked up at each toggle because the list reuses one cell for different rows
      // as it scrolls.
      auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(raw->get_item());
      auto item = row ? std::dynamic_pointer_cast<PrivilegeObjectItem>(row->get_item()) : nullptr;
      if (item && !item->group) item->ticked = check->get_active();
    });
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(list_item->get_item());
    auto item = row ? std::dynamic_pointer_cast<PrivilegeObjectItem>(row->get_item()) : nullptr;
    auto* expander = dynamic_cast<Gtk::TreeExpander*>(list_item->get_child());
    if (!item || !expander) return;
    expander->set_list_row(row);
    // These steps follow the order in which setup appended the widgets: check button, image,
    // label. Change both places together.
    auto* check = dynamic_cast<Gtk::CheckButton*>(expander->get_child()->get_first_child());
    auto* image = dynamic_cast<Gtk::Image*>(check->get_next_sibling());
    auto* label = dynamic_cast<Gtk::Inscription*>(image->get_next_sibling());
    // A group cannot be ticked.
    check->set_sensitive(!item->group);
    // Set on every bind, for groups and others alike, since a reused cell may still carry the look
    // of its previous row.
    check->set_inconsistent(item->group);
    // This can fire the toggled handler, which merely writes the item's own tick back to it.
    check->set_active(item->ticked);
    // The type TABLE gives orvandel-object-table, also for views, as they carry the same type.
    std::string icon = "orvandel-object-" + Glib::ustring(item->type).lowercase();
    image->set_from_icon_name(item->group ? "folder-symbolic" : icon);
    label->set_text(item->group ? item->name : (item->type == "DATABASE" ? item->database : item->name));
  });
  auto column = Gtk::ColumnViewColumn::create(_("Object name"), factory);
  column->set_expand(true);
  m_objects->append_column(column);
}

PrivilegeDialog::~PrivilegeDialog() { m_cancellable->cancel(); }

// Needs a connection and is meant to run once per dialog: the databases are appended to the roots
// without clearing them, so a second call would list them twice.
void PrivilegeDialog::initialize(const Connection& connection) {
  g_return_if_fail(connection != nullptr);
  m_connection = connection;
  // The answer holds its own reference to the cancellable, so it can test it without reading a
  // member of a dialog that may be gone.
  auto cancellable = m_cancellable;
  auto* raw = connection.get();
  connection->run_async<Strings>(
      [raw] { return names_of(raw->explorer()->load_objects(DbObject::DATABASE, "", "", "")); },
      [this, cancellable](const std::shared_ptr<vossa::foundation::AsyncResult<Strings>>& result) {
        if (cancellable->is_cancelled()) return;
        if (result->failed()) {
          dialogs::MessageBox::error(
              *this, Glib::ustring::compose(_("Load meta data failed: %1"), helpers::error_message(result->error())),
              "");
          return;
        }
        for (const auto& name : result->get()) {
          auto item = PrivilegeObjectItem::create("DATABASE", name, name, false);
          m_items.push_back(item);
          m_roots->append(item);
        }
      },
      m_cancellable);
}

Glib::RefPtr<Gio::ListModel> PrivilegeDialog::children_of(const Glib::RefPtr<Glib::ObjectBase>& object) {
  auto item = std::dynamic_pointer_cast<PrivilegeObjectItem>(object);
  // Null marks a leaf. Databases and groups get a store even if it is still empty, and rows
  // appended to it later show up in the tree.
  if (!item || (!item->group && item->type != "DATABASE")) return nullptr;
  if (!item->children) expand(item);
  return item->children;
}

// Fills one level below `item`. Groups are created at once, whereas the names in a group arrive
// later from a query; `done` accordingly runs either before this returns or from the answer.
void PrivilegeDialog::expand(const Glib::RefPtr<PrivilegeObjectItem>& item, std::function<void()> done) {
  if (item->children) {
    if (done) done();
    return;
  }
  // Stored before the query starts, so that another request for the same item finds the store and
  // does not load the names again.
  item->children = Gio::ListStore<PrivilegeObjectItem>::create();
  if (item->type == "DATABASE" && !item->group) {
    for (const auto& group : groups) {
      // A group carries the type its children will have, and its translated title as its name.
      auto child = PrivilegeObjectItem::create(group.type, item->database, _(group.title), true);
      m_items.push_back(child);
      item->children->append(child);
    }
    if (done) done();
    return;
  }
  auto connection = m_connection.lock();
  if (!connection) return;
  DbObject kind = DbObject::TABLE;
  // The type cannot tell tables from views, so the group is recognised by its translated title: a
  // group named _("Views") gives DbObject::VIEW. The titles must therefore stay distinct in every
  // translation.
  for (const auto& group : groups)
    if (item->name == _(group.title)) kind = group.kind;
  auto* raw = connection.get();
  auto cancellable = m_cancellable;
  const std::string database = item->database;
  connection->run_async<Strings>(
      [raw, kind, database] { return names_of(raw->explorer()->load_objects(kind, database, database, "")); },
      [this, cancellable, item, done](const std::shared_ptr<vossa::foundation::AsyncResult<Strings>>& result) {
        if (cancellable->is_cancelled()) return;
        if (!result->failed())
          for (const auto& name : result->get()) {
            // The child takes type and database from its group, so a view v in shop gets the key
            // parts TABLE, shop and v.
            auto child = PrivilegeObjectItem::create(item->type, item->database, name, false);
            m_items.push_back(child);
            item->children->append(child);
          }
        if (done) done();
      },
      m_cancellable);
}

std::map<std::string, std::string> PrivilegeDialog::selected_objects() const {
  std::map<std::string, std::string> selected;
  // Read once, so each selected object gets the same text. Ticks under collapsed rows count too,
  // because m_items holds the items whether or not they are displayed. With nothing ticked the map
  // is empty, and items with equal keys share one entry.
  const std::string states = m_rights->get_text();
  for (const auto& item : m_items)
    if (item->ticked && !item->group) selected[item->key()] = states;
  return selected;
}

}  // namespace orvandel::interface::objects
