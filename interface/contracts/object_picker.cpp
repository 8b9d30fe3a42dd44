/*
 * Fills a column view with a lazily expanded tree of database objects and keeps a check box on the
 * rows in step with a tick stored on the meta object behind each row. initialize() puts a
 * placeholder in the root list, has the names read through the connection and splices the answer
 * into that same list; create_model_handler() then supplies children as the tree model asks for
 * them. Row widgets are built by on_setup() and refilled by on_bind(), so they keep no tick of
 * their own. That is why selected_objects() can read the rows shown while
 * ticked_objects_with_parents() also reaches folded groups.
 */
#include "interface/contracts/object_picker.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <glibmm/i18n.h>
#include <gtkmm/binlayout.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/image.h>
#include <gtkmm/inscription.h>
#include <gtkmm/listitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/spinner.h>
#include <gtkmm/treeexpander.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>

#include "interface/contracts/meta_item.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::contracts {

namespace {

using model::meta::DbObject;
using model::meta::MetaObject;

// Set on a row's check button while binding shows an item's state, so that showing it writes nothing.
constexpr const char* BINDING = "orvandel-binding";

// The object icon of a kind: "orvandel-object-" and the kind's word.
std::string icon_name_for(const MetaObject& object) {
  const auto kind = object.character();
  // A primary key column has its own icon; a column that is not a key falls through to the switch
  // and gets the icon of its kind.
  if (kind == DbObject::COLUMN) {
    auto* column = dynamic_cast<const model::meta::MetaColumn*>(&object);
    if (column && column->get_is_primary_key()) return "orvandel-object-primary";
  }
  switch (kind) {
    case DbObject::UNKNOWN: return "image-missing-symbolic";
    case DbObject::CLASSIFIER: return "CLASSIFIER";
    case DbObject::CONSTRAINT: return "orvandel-object-contraint";
    // The kind's word is lower-cased, so a word spelled "VIEW" would give "orvandel-object-view".
    default: return "orvandel-object-" + Glib::ustring(model::meta::to_string(kind)).lowercase();
  }
}

}  // namespace

ObjectPicker::ObjectPicker() : Glib::ObjectBase("OrvandelObjectPicker") {
  // A plain Gtk::Widget does not lay out its children; the bin layout gives the scrolled window
  // the whole area.
  set_layout_manager(Gtk::BinLayout::create());
  auto builder = helpers::create_builder("/app/gtk/Contracts/object_picker.ui");
  m_root = &helpers::get_widget<Gtk::ScrolledWindow>(builder, "root");
  m_view = &helpers::get_widget<Gtk::ColumnView>(builder, "view_objects");
  m_model_objects = helpers::get_object<Gtk::SingleSelection>(builder, "model_objects");
  auto factory = helpers::get_object<Gtk::SignalListItemFactory>(builder, "factory_object");
  factory->signal_setup().connect(sigc::mem_fun(*this, &ObjectPicker::on_setup));
  factory->signal_bind().connect(sigc::mem_fun(*this, &ObjectPicker::on_bind));
  // The window is attached directly instead of through a container, so the destructor has to
  // unparent it.
  m_root->set_parent(*this);
}

ObjectPicker::~ObjectPicker() {
  // Loads still running hold `this` in their callbacks, so they are told to stop before the
  // widgets are taken apart.
  if (m_cancellable) m_cancellable->cancel();
  m_model_objects->set_model({});
  if (m_root) m_root->unparent();
}

void ObjectPicker::initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection,
                              const std::string& database) {
  // A null connection logs a critical message and leaves the tree already shown as it is.
  g_return_if_fail(connection != nullptr);
  // The earlier load is cancelled and a new cancellable made, because a cancelled one stays
  // cancelled and would stop the new load too.
  if (m_cancellable) m_cancellable->cancel();
  m_cancellable = Gio::Cancellable::create();
  forget_fills();
  m_connection = connection;
  // The placeholder gives the tree a "Loading..." row until the names arrive.
  auto roots = Gio::ListStore<MetaItem>::create();
  roots->append(MetaItem::create_placeholder());
  set_roots(roots);
  // The work captures the connection and the name by value, so it touches no member of the picker
  // while it runs elsewhere.
  std::function<helpers::DataHelper::Strings()> work = [connection, database] {
    return database.empty() ? helpers::DataHelper::load_databases(*connection)
                            : helpers::DataHelper::list_schemas(*connection, database);
  };
  connection->run_async<helpers::DataHelper::Strings>(
      std::move(work),
      [this, roots, database](const auto& result) {
        // A failed read leaves this list empty and the code below still runs: the placeholder is
        // removed, the tree ends up empty and signal_loaded() is emitted, so a listener can't take
        // the signal as proof of success.
        helpers::DataHelper::Strings names;
        try {
          names = result->get();
        } catch (const std::exception& e) {
          dialogs::MessageBox::error(*this, Glib::ustring::compose(_("Load meta data failed: %1"), e.what()), "");
        }
        std::vector<Glib::RefPtr<MetaItem>> items;
        for (const auto& name : names) {
          if (database.empty()) items.push_back(MetaItem::create(model::meta::MetaDatabase::create_with_name(name)));
          else items.push_back(MetaItem::create(model::meta::MetaSchema::create_with_names(database, name)));
        }
        // Replaces the placeholder in the list the tree already watches: with three names, one
        // item goes and three come. The captured `roots` is used instead of m_roots, so an answer
        // to an earlier call would fill that call's own list and not the current tree.
        roots->splice(0, roots->get_n_items(), items);
        m_signal_loaded.emit();
      },
      m_cancellable);
}

void ObjectPicker::set_roots(const Items& roots) {
  m_roots = roots;
  // The first false (no passthrough) makes the model hand out Gtk::TreeListRow items, which
  // on_bind() needs for the expander; the second (no autoexpand) keeps new rows folded, so
  // children are not opened level by level at once.
  m_tree = Gtk::TreeListModel::create(
      roots, [this](const Glib::RefPtr<Glib::ObjectBase>& item) { return create_model_handler(item); }, false, false);
  m_model_objects->set_model(m_tree);
}

ITreeModelActions::Objects ObjectPicker::selected_objects(bool as_names) {
  Objects objects;
  if (!m_tree) return objects;
  // The tree model is a flat list of the rows shown: children of a folded row are not counted, so
  // their ticks are left out here.
  for (guint position = 0; position < m_tree->get_n_items(); ++position)
    if (auto row = m_tree->get_row(position)) collect_objects(row, objects, as_names);
  return objects;
}

std::vector<std::shared_ptr<MetaObject>> ObjectPicker::ticked_objects() {
  std::vector<std::shared_ptr<MetaObject>> ticked;
  for (auto& [object, parent] : ticked_objects_with_parents()) ticked.push_back(object);
  return ticked;
}

std::vector<ObjectPicker::Ticked> ObjectPicker::ticked_objects_with_parents() {
  std::vector<Ticked> ticked;
  // The ticks live on the meta objects, which a folded group keeps: walk those, not the rows shown.
  std::function<void(const std::shared_ptr<MetaObject>&, const std::shared_ptr<MetaObject>&)> walk =
      [&](const std::shared_ptr<MetaObject>& object, const std::shared_ptr<MetaObject>& table) {
        // The placeholder of a node still loading has no object, and so nothing to collect.
        if (!object) return;
        const bool classify = object->is_a<model::meta::MetaClassify>();
        // Objects are compared by pointer, so one reached along two paths is listed once, with the
        // table of the first path.
        const bool seen = std::any_of(ticked.begin(), ticked.end(), [&](const Ticked& t) { return t.first == object; });
        // A ticked column "id" under table "users" gives the pair (id, users), while the ticked
        // table itself gives (users, users). A column with no table above it gets a null second
        // part.
        if (!classify && object->get_data(MetaObject::SELECTION) != 0 && !seen)
          ticked.emplace_back(object, object->character() == DbObject::COLUMN ? table : object);
        // Groups can't be ticked but are entered regardless; any other object is entered only once
        // it is filled, so the walk ends where reading has got to.
        if (!classify && !object->is_filled()) return;
        // A table passes itself down and anything else passes on what it was given, so a column
        // below a group inside a table still finds that table.
        for (const auto& child : children_of(object))
          walk(MetaItem::object_of(child), object->character() == DbObject::TABLE ? object : table);
      };
  // Before the first initialize() there are no roots and the result is empty.
  for (guint i = 0; m_roots && i < m_roots->get_n_items(); ++i)
    walk(MetaItem::object_of(m_roots->get_item(i)), nullptr);
  return ticked;
}

void ObjectPicker::on_setup(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* expander = Gtk::make_managed<Gtk::TreeExpander>();
  // Reserves the arrow's width on rows that can't open, so their icons line up with those that
  // can.
  expander->set_indent_for_icon(true);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  auto* check = Gtk::make_managed<Gtk::CheckButton>();
  check->set_halign(Gtk::Align::CENTER);
  check->set_valign(Gtk::Align::CENTER);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_valign(Gtk::Align::CENTER);
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_valign(Gtk::Align::CENTER);
  auto* label = Gtk::make_managed<Gtk::Inscription>();
  label->set_hexpand(true);
  label->set_xalign(0);
  // on_bind() finds these four by walking from sibling to sibling, so a change in this order has
  // to be made there as well.
  box->append(*check);
  box->append(*spinner);
  box->append(*image);
  box->append(*label);
  expander->set_child(*box);
  item->set_child(*expander);
  // The list item outlives its row widget: a plain pointer keeps no cycle.
  Gtk::ListItem* list_item = item.get();
  // Connected once per row widget; the item is looked up when the signal fires, because the same
  // widget is bound to other rows as the view scrolls.
  check->property_active().signal_changed().connect([check, list_item] {
    if (g_object_get_data(G_OBJECT(check->gobj()), BINDING)) return;
    if (auto object = MetaItem::object_of(list_item->get_item()))
      object->set_data(MetaObject::SELECTION, check->get_active() ? 1 : 0);
  });
}

void ObjectPicker::on_bind(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* expander = dynamic_cast<Gtk::TreeExpander*>(item->get_child());
  if (!expander) return;
  auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(item->get_item());
  expander->set_list_row(row);
  auto* box = expander->get_child();
  auto* check = dynamic_cast<Gtk::CheckButton*>(box->get_first_child());
  auto* spinner = dynamic_cast<Gtk::Spinner*>(check->get_next_sibling());
  auto* image = dynamic_cast<Gtk::Image*>(spinner->get_next_sibling());
  auto* label = dynamic_cast<Gtk::Inscription*>(image->get_next_sibling());
  auto object = MetaItem::object_of(row);
  const bool loading = !object;
  // A recycled row may last have shown the opposite state, so visibility and spinning are set both
  // ways on each bind.
  check->set_visible(!loading);
  image->set_visible(!loading);
  spinner->set_visible(loading);
  spinner->set_spinning(loading);
  if (loading) {
    label->set_text(_("Loading..."));
    return;
  }
  const bool classify = object->is_a<model::meta::MetaClassify>();
  // A group has no tick of its own: its button can't be clicked and shows the in-between state.
  check->set_sensitive(!classify);
  check->set_inconsistent(classify);
  // set_active() fires the handler from on_setup() when the recycled button was in the other
  // state. The flag covers that one call and is cleared straight after, so that a user's click is
  // stored again.
  g_object_set_data(G_OBJECT(check->gobj()), BINDING, GINT_TO_POINTER(1));
  check->set_active(!classify && object->get_data(MetaObject::SELECTION) != 0);
  g_object_set_data(G_OBJECT(check->gobj()), BINDING, nullptr);
  image->set_from_icon_name(icon_name_for(*object));
  label->set_text(object->get_name());
}

}  // namespace orvandel::interface::contracts
