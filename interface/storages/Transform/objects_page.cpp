/*
 * Lets the user check, in a tree, what a transfer copies, and records the picks in the wizard's
 * option map. load_databases() reads the database names in the background and builds the roots;
 * create_model_handler() supplies what lies under a node and restores its checks. A toggled box
 * goes through mark(), which updates the objects and the map together. Selecting a checked table
 * or view fills the detail widgets, whose handlers write back through set_option() and
 * erase_option(). m_showing blocks those writes while widgets are being filled, and m_generation
 * voids answers to outdated requests.
 */
#include "interface/storages/Transform/objects_page.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/listview.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/switch.h>
#include <gtkmm/treeexpander.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Transform/field_mapping.hpp"
#include "interface/storages/Transform/recordset.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "marnel/meta/db_object.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/data/option_map.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::storages::transform {

namespace {

using contracts::MetaItem;
using model::meta::DbObject;
using model::meta::MetaClassify;
using model::meta::MetaDatabase;
using model::meta::MetaObject;
using model::meta::MetaSchema;
using vossa::contracts::data::get_option;

// Set on a node the user checked as a whole: what is read under it later is checked too. A node
// checked only because something under it is keeps its content as the option map says.
constexpr const char* WHOLE = "WHOLE";

bool checked(const MetaObject& object) { return object.get_data(MetaObject::SELECTION) == 1; }

// Groups, databases and schemas only hold other objects. They can be opened but have no detail
// settings, so shown_object() leaves them out.
bool is_node(const MetaObject& object) {
  return object.is_a<MetaClassify>() || object.character() == DbObject::DATABASE ||
         object.character() == DbObject::SCHEMA;
}

// What the tree shows under the object, as far as it was read.
std::vector<std::shared_ptr<MetaObject>> children(const MetaObject& object) {
  // An object of another kind, such as a table, yields an empty list, which is what ends the
  // recursion in mark(). A database yields its schemas, not the groups the tree may show in their
  // place.
  std::vector<std::shared_ptr<MetaObject>> list;
  if (auto* database = dynamic_cast<const MetaDatabase*>(&object)) {
    for (const auto& schema : database->get_schemas()) list.push_back(schema);
  } else if (auto* schema = dynamic_cast<const MetaSchema*>(&object)) {
    for (const auto& table : schema->get_tables()) list.push_back(table);
    for (const auto& view : schema->get_views()) list.push_back(view);
  } else if (auto* classify = dynamic_cast<const MetaClassify*>(&object)) {
    for (const auto& member : classify->get_children()) list.push_back(member);
  }
  return list;
}

}  // namespace

// Delegates so that one builder serves all the member initialisers and stays alive until the
// constructor body has placed the widgets in the page.
ObjectsPage::ObjectsPage(TransformAssistant& wizard)
    : ObjectsPage(wizard, helpers::create_builder("/app/gtk/Storages/Transform/objects.ui")) {}

ObjectsPage::ObjectsPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      view_objects(helpers::get_widget<Gtk::ListView>(builder, "view_objects")),
      combo_row_mode(helpers::get_c_widget<AdwComboRow>(builder, "combo_row_mode")),
      group_table(helpers::get_c_widget<AdwPreferencesGroup>(builder, "group_table")),
      group_view(helpers::get_c_widget<AdwPreferencesGroup>(builder, "group_view")),
      entry_table_name(helpers::get_c_widget<AdwEntryRow>(builder, "entry_table_name")),
      entry_view_name(helpers::get_c_widget<AdwEntryRow>(builder, "entry_view_name")),
      expander_fields(helpers::get_c_widget<AdwExpanderRow>(builder, "expander_fields")),
      expander_recordsets(helpers::get_c_widget<AdwExpanderRow>(builder, "expander_recordsets")),
      spin_table_batch(helpers::get_widget<Gtk::SpinButton>(builder, "spin_table_batch")),
      spin_view_batch(helpers::get_widget<Gtk::SpinButton>(builder, "spin_view_batch")),
      switch_transfer_table(helpers::get_widget<Gtk::Switch>(builder, "switch_transfer_table")),
      view_fields(*Gtk::make_managed<FieldMapping>()),
      view_recordsets(*Gtk::make_managed<Recordset>()),
      m_transform(wizard) {
  m_title = _("Choose objects");
  append(helpers::get_widget<Gtk::Widget>(builder, "split_view"));
  adw_expander_row_add_row(expander_fields, GTK_WIDGET(view_fields.gobj()));
  adw_expander_row_add_row(expander_recordsets, GTK_WIDGET(view_recordsets.gobj()));

  selection = Gtk::SingleSelection::create();
  // Nothing is selected until the user picks a row, and the pick can be taken back. The detail
  // widgets then show their defaults.
  selection->set_autoselect(false);
  selection->set_can_unselect(true);
  view_objects.set_model(selection);
  selection->signal_selection_changed().connect([this](guint, guint) { list_selection_changed_handler(); });

  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = Gtk::make_managed<Gtk::TreeExpander>();
    expander->set_indent_for_icon(false);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    check->set_valign(Gtk::Align::CENTER);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_hexpand(true);
    label->set_xalign(0);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    box->append(*check);
    box->append(*label);
    expander->set_child(*box);
    item->set_child(*expander);
    // Connected once per check box, not once per row. The box is reused for many rows, so the row
    // it stands for now is looked up in m_bound; a box that is not bound is ignored.
    check->signal_toggled().connect([this, check] {
      auto found = m_bound.find(check);
      if (found == m_bound.end()) return;
      auto object = MetaItem::object_of(found->second);
      // Showing a row's state is no change of it.
      if (!object || checked(*object) == check->get_active()) return;
      list_item_toggled_handler(found->second, check->get_active());
    });
  });
  factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = dynamic_cast<Gtk::TreeExpander*>(item->get_child());
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(item->get_item());
    if (!expander || !row) return;
    expander->set_list_row(row);
    auto* box = dynamic_cast<Gtk::Box*>(expander->get_child());
    auto* check = box ? dynamic_cast<Gtk::CheckButton*>(box->get_first_child()) : nullptr;
    auto* label = check ? dynamic_cast<Gtk::Label*>(check->get_next_sibling()) : nullptr;
    if (!check || !label) return;
    auto object = MetaItem::object_of(row);
    // A row without an object is a placeholder for content still being read: it shows a text and
    // no check box.
    label->set_text(object ? object->get_name() : std::string(_("Loading...")));
    check->set_visible(object != nullptr);
    if (object) check->set_active(checked(*object));
    // Registered after the box has its state, so that setting it above finds no row and cannot be
    // taken for a click.
    m_bound[check] = row;
  });
  factory->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = dynamic_cast<Gtk::TreeExpander*>(item->get_child());
    auto* box = expander ? dynamic_cast<Gtk::Box*>(expander->get_child()) : nullptr;
    // Dropped at unbind, or refresh_checks() would go on setting the state of an old row on a box
    // that now shows another one.
    if (auto* check = box ? dynamic_cast<Gtk::CheckButton*>(box->get_first_child()) : nullptr) m_bound.erase(check);
  });
  view_objects.set_factory(factory);

  // The lambdas capture nothing because they are passed as C callbacks; the page arrives as the
  // first argument, the swapped user data.
  auto notify = [](gpointer self, GParamSpec*, gpointer) {
    static_cast<ObjectsPage*>(self)->transfer_mode_changed_handler();
  };
  connect_swapped(combo_row_mode, "notify::selected", notify, this);
  auto fields = [](gpointer self, GParamSpec*, gpointer) {
    static_cast<ObjectsPage*>(self)->fields_expansion_changed_handler();
  };
  connect_swapped(expander_fields, "notify::enable-expansion", fields, this);
  auto rowsets = [](gpointer self, GParamSpec*, gpointer) {
    static_cast<ObjectsPage*>(self)->rowsets_expansion_changed_handler();
  };
  connect_swapped(expander_recordsets, "notify::enable-expansion", rowsets, this);
  auto table_name = [](gpointer self, GtkEditable*) {
    static_cast<ObjectsPage*>(self)->target_name_changed_handler(false);
  };
  connect_swapped(entry_table_name, "changed", table_name, this);
  auto view_name = [](gpointer self, GtkEditable*) {
    static_cast<ObjectsPage*>(self)->target_name_changed_handler(true);
  };
  connect_swapped(entry_view_name, "changed", view_name, this);
  view_fields.signal_changed().connect(sigc::mem_fun(*this, &ObjectsPage::view_fields_changed_handler));
  view_recordsets.signal_changed().connect(sigc::mem_fun(*this, &ObjectsPage::view_recordsets_changed_handler));
  switch_transfer_table.property_active().signal_changed().connect(
      sigc::mem_fun(*this, &ObjectsPage::transfer_table_changed_handler));
  spin_table_batch.signal_value_changed().connect([this] { batch_limit_changed_handler(false); });
  spin_view_batch.signal_value_changed().connect([this] { batch_limit_changed_handler(true); });
  wizard.signal_changed().connect(sigc::mem_fun(*this, &ObjectsPage::assistant_changed_handler));
  // Back on this page after another source was picked: the tree shows the new source.
  signal_map().connect([this] {
    // A page still in its original state is left alone, as initialize() does its first load. After
    // that, the tree is read again only if the connection or the source database differs from the
    // last load.
    if (m_state != PageState::ORIGINAL && loaded_source() != m_loaded) load_databases();
  });
}

// Identifies what the tree was read from: the connection's address, used only for comparison, and
// the name of the source database.
std::pair<const void*, std::string> ObjectsPage::loaded_source() const {
  return {get_connection().get(), get_option(m_wizard.get_options(), "OPTION|SOURCE|DATABASE")};
}

ObjectsPage::~ObjectsPage() { forget_fills(); }

std::shared_ptr<vossa::contracts::database::IConnection> ObjectsPage::get_connection() const {
  return m_transform.get_server_source();
}

Glib::RefPtr<Gio::Cancellable> ObjectsPage::get_load_cancellable() const { return get_cancellable(); }

// Builds the option name from kind, bare name and word: a schema "app" with the word "MODE" gives
// "SCHEMA|app|MODE". Two places below spell out the "SCHEMA|...|MODE" form by hand and must change
// along with this.
std::string ObjectsPage::object_key(const MetaObject& object, const char* word) {
  return model::meta::to_string(object.character()) + "|" + object.get_name() + "|" + word;
}

void ObjectsPage::initialize() {
  load_databases();
  m_state = PageState::INITIALIZED;
}

// The options may have been replaced as a whole, so the tree is rebuilt and takes its checks from
// the map again.
void ObjectsPage::assistant_changed_handler() {
  load_databases();
  m_state = PageState::COMPLETED;
}

void ObjectsPage::load_databases() {
  auto connection = get_connection();
  // Noted before the connection is tested, so that a missing connection also counts as seen and
  // showing the page again does not retry until the source changes.
  m_loaded = loaded_source();
  if (!connection) return;
  // load_table() draws from the same counter, so whichever request starts last makes the earlier
  // answers void.
  const unsigned generation = ++m_generation;
  ++m_loading;
  connection->run_async<helpers::DataHelper::Strings>(
      [connection] { return helpers::DataHelper::load_databases(*connection); },
      [this, generation](const std::shared_ptr<vossa::foundation::AsyncResult<helpers::DataHelper::Strings>>& result) {
        // Counted down before the generation test: an outdated answer still ends its request, and
        // m_loading would otherwise stay above zero.
        --m_loading;
        if (generation != m_generation) return;
        helpers::DataHelper::Strings names;
        try {
          // get() rethrows what failed in the background. The error is shown and the previous tree
          // stays.
          names = result->get();
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(*this, error.what(), "");
          return;
        }
        g_return_if_fail(!names.empty());
        // Only the source database is read by the transfer: the others are not offered.
        const std::string source = get_option(m_wizard.get_options(), "OPTION|SOURCE|DATABASE");
        auto roots = Gio::ListStore<MetaItem>::create();
        const auto& options = m_wizard.get_options();
        for (const auto& name : names) {
          if (!source.empty() && name != source) continue;
          auto database = MetaDatabase::create_with_name(name);
          // Checked without the WHOLE mark: what lies under a restored database takes its state
          // from the map, item by item, and is not checked as a block.
          if (options.count(object_key(*database, "MODE"))) database->set_data(MetaObject::SELECTION, 1);
          roots->append(MetaItem::create(database));
        }
        forget_fills();
        // The boxes still refer to rows of the old tree; they register again as the new rows are
        // bound.
        m_bound.clear();
        // Passthrough is off, so the model's items are TreeListRow objects, which the bind handler
        // and shown_object() cast to. Autoexpand is off, so nodes start closed.
        m_tree = Gtk::TreeListModel::create(
            roots, [this](const Glib::RefPtr<Glib::ObjectBase>& item) { return create_model_handler(item); }, false,
            false);
        selection->set_model(m_tree);
      },
      get_cancellable());
}

Glib::RefPtr<Gio::ListModel> ObjectsPage::create_model_handler(const Glib::RefPtr<Glib::ObjectBase>& item) {
  auto list = ITreeModelProxy::create_model_handler(item);
  auto parent = MetaItem::object_of(item);
  if (!list || !parent) return list;
  // Brings the children's checks in line with the parent. The list's signal keeps this closure, so
  // it holds the parent weakly and does nothing once the parent is gone.
  auto adopt = [this, weak = std::weak_ptr<MetaObject>(parent)] {
    auto object = weak.lock();
    if (!object) return;
    const auto& options = m_wizard.get_options();
    // Both marks are needed. A parent checked only because one table under it was picked has no
    // WHOLE mark, so its other tables stay as the map has them.
    const bool whole = checked(*object) && object->get_data(WHOLE) == 1;
    for (const auto& child : children(*object)) {
      if (whole) mark(*child, true, true);
      else if (!child->is_a<MetaClassify>() && options.count(object_key(*child, "MODE")))
        child->set_data(MetaObject::SELECTION, 1);
    }
    // A database of this server shows its one schema's groups: they follow the database.
    if (auto* database = dynamic_cast<MetaDatabase*>(object.get())) {
      for (const auto& schema : database->get_schemas()) {
        for (const auto& each : children(*schema)) {
          if (whole) mark(*each, true, true);
          else if (options.count(object_key(*each, "MODE"))) each->set_data(MetaObject::SELECTION, 1);
        }
      }
    }
    // Boxes already on screen were bound before these marks were set and would otherwise show the
    // old state.
    refresh_checks();
  };
  // Runs at once for content read earlier, and below again whenever entries are added, since a
  // node's content can arrive after its list was handed out.
  adopt();
  list->signal_items_changed().connect([adopt](guint, guint, guint added) {
    if (added) adopt();
  });
  // Groups show checked when their parent is whole.
  for (guint i = 0; i < list->get_n_items(); ++i) {
    // Groups are taken from the list itself, because children() does not return them for a
    // database.
    auto child = MetaItem::object_of(list->get_object(i));
    if (child && child->is_a<MetaClassify>() && checked(*parent) && parent->get_data(WHOLE) == 1)
      mark(*child, true, true);
  }
  return list;
}

// Sets the check on the object and on everything already read under it, keeping the option map in
// step. Groups have no entry of their own. Checking keeps an existing mode: in a group where table
// a has "true" and table b has no entry, a stays "true" and b gets "false". Unchecking erases only
// the MODE entry, so a name or batch size set earlier is there again when the object is checked
// anew.
void ObjectsPage::mark(MetaObject& object, bool active, bool whole) {
  object.set_data(MetaObject::SELECTION, active ? 1 : 0);
  object.set_data(WHOLE, active && whole ? 1 : 0);
  auto& options = m_wizard.get_options();
  if (!object.is_a<MetaClassify>()) {
    const std::string key = object_key(object, "MODE");
    if (!active) options.erase(key);
    else if (!options.count(key)) options[key] = "false";
  }
  // Checking without `whole` stops at the object itself; unchecking goes down in either case.
  if (!whole && active) return;
  for (const auto& child : children(object)) mark(*child, active, whole);
}

// set_active() can emit toggled, but the box then agrees with its object, so the handler connected
// in the constructor returns early and nothing is written.
void ObjectsPage::refresh_checks() {
  for (auto& [check, row] : m_bound)
    if (auto object = MetaItem::object_of(row)) check->set_active(checked(*object));
}

void ObjectsPage::list_item_toggled_handler(const Glib::RefPtr<Gtk::TreeListRow>& row, bool active) {
  auto object = MetaItem::object_of(row);
  if (!object) return;
  auto& options = m_wizard.get_options();
  if (active) {
    mark(*object, true, true);
    // Its schema and database are selected too: the engine copies only what lies in them.
    for (auto parent = row->get_parent(); parent; parent = parent->get_parent())
      if (auto above = MetaItem::object_of(parent)) {
        // The parents get no WHOLE mark, so their other children do not become checked when they
        // are read later.
        above->set_data(MetaObject::SELECTION, 1);
        if (!above->is_a<MetaClassify>() && !options.count(object_key(*above, "MODE")))
          options[object_key(*above, "MODE")] = "false";
      }
    // The tree may not show a row for the schema, so the entries are also made from the object's
    // own names. An empty schema falls back to the database name: a table in database "shop"
    // without a schema adds "SCHEMA|shop|MODE". emplace() leaves an existing value alone.
    if (object->character() != DbObject::DATABASE) {
      const std::string database = object->get_database();
      const std::string schema = object->character() == DbObject::SCHEMA ? object->get_name() : object->get_schema();
      for (const auto& [kind, name] :
           {std::pair{DbObject::DATABASE, database}, std::pair{DbObject::SCHEMA, schema.empty() ? database : schema}})
        if (!name.empty()) options.emplace(model::meta::to_string(kind) + "|" + name + "|MODE", "false");
    } else {
      // A database checked as a whole also needs an entry for the schema that bears its name;
      // unchecking the database removes it again.
      options.emplace("SCHEMA|" + object->get_name() + "|MODE", "false");
    }
    // A node whose content was never read opens, so that what it holds is read and checked.
    if (is_node(*object) && row->is_expandable() && !row->get_expanded()) row->set_expanded(true);
  } else {
    if (object->is_a<MetaClassify>() || object->character() == DbObject::DATABASE ||
        object->character() == DbObject::SCHEMA)
      mark(*object, false, true);
    else mark(*object, false, false);
    // Unchecking does not touch the parents: a schema stays checked after its last table is
    // cleared.
    if (object->character() == DbObject::DATABASE) options.erase("SCHEMA|" + object->get_name() + "|MODE");
  }
  refresh_checks();
  // The toggled object may be the selected one, and its details are offered only while it is
  // checked.
  list_selection_changed_handler();
  m_state = PageState::COMPLETED;
}

// Looks through the rows the tree holds at the moment, so an object inside a closed node is not
// found. The first match from the top wins, whatever its kind or level.
Glib::RefPtr<Gtk::TreeListRow> ObjectsPage::find_row(const std::string& name) const {
  if (!m_tree) return {};
  for (guint i = 0; i < m_tree->get_n_items(); ++i) {
    auto row = m_tree->get_row(i);
    auto object = MetaItem::object_of(row);
    if (object && object->get_name() == name) return row;
  }
  return {};
}

void ObjectsPage::select_row(const Glib::RefPtr<Gtk::TreeListRow>& row) {
  if (row) selection->set_selected(row->get_position());
}

// The object the detail widgets stand for: the selected table or view, provided it is checked.
// Anything else gives null, which makes set_option() and erase_option() do nothing.
std::shared_ptr<MetaObject> ObjectsPage::shown_object() const {
  auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(selection->get_selected_item());
  auto object = row ? MetaItem::object_of(row) : nullptr;
  if (!object || is_node(*object) || !checked(*object)) return nullptr;
  if (object->character() != DbObject::TABLE && object->character() != DbObject::VIEW) return nullptr;
  return object;
}

void ObjectsPage::show_groups(const MetaObject* object, bool advanced) {
  const bool table = object && advanced && object->character() == DbObject::TABLE;
  const bool view = object && advanced && object->character() == DbObject::VIEW;
  gtk_widget_set_visible(GTK_WIDGET(group_table), table);
  gtk_widget_set_visible(GTK_WIDGET(group_view), view);
}

// Fills the detail widgets from the option map. Setting them fires their change handlers, which
// still update titles and sensitivity, but m_showing keeps them from writing the shown values back
// as if the user had entered them.
void ObjectsPage::list_selection_changed_handler() {
  auto object = shown_object();
  m_showing = true;
  gtk_widget_set_sensitive(GTK_WIDGET(combo_row_mode), object != nullptr);
  const auto& options = m_wizard.get_options();
  const bool advanced = object && get_option(options, object_key(*object, "MODE")) == "true";
  adw_combo_row_set_selected(combo_row_mode, advanced ? 1 : 0);
  show_groups(object.get(), advanced);
  // A missing BATCH entry gives the fallback, "1000". The text is parsed independently of the
  // locale.
  const auto batch = [&](const char* fallback) {
    const std::string text = object ? get_option(options, object_key(*object, "BATCH"), fallback) : fallback;
    return g_ascii_strtod(text.c_str(), nullptr);
  };
  if (object && advanced && object->character() == DbObject::TABLE) {
    gtk_editable_set_text(GTK_EDITABLE(entry_table_name), get_option(options, object_key(*object, "NAME")).c_str());
    spin_table_batch.set_value(batch("1000"));
    // A missing entry reads as "ALL", which is how the map says that no custom choice was made;
    // the expander is then switched off.
    adw_expander_row_set_enable_expansion(expander_fields,
                                          get_option(options, object_key(*object, "FIELDS"), "ALL") != "ALL");
    adw_expander_row_set_enable_expansion(expander_recordsets,
                                          get_option(options, object_key(*object, "RECORDS"), "ALL") != "ALL");
    // Released before the load, because the answer comes later and sets the flag itself while it
    // fills the two editors.
    m_showing = false;
    load_table(object);
    return;
  }
  if (object && advanced && object->character() == DbObject::VIEW) {
    gtk_editable_set_text(GTK_EDITABLE(entry_view_name), get_option(options, object_key(*object, "NAME")).c_str());
    switch_transfer_table.set_active(get_option(options, object_key(*object, "VIEW2TABLE")) == "true");
    spin_view_batch.set_value(batch("1000"));
    m_showing = false;
    return;
  }
  // Nothing to show in detail, so all the widgets go back to their defaults and keep no values of
  // the object selected before.
  gtk_editable_set_text(GTK_EDITABLE(entry_table_name), "");
  gtk_editable_set_text(GTK_EDITABLE(entry_view_name), "");
  adw_expander_row_set_enable_expansion(expander_fields, false);
  adw_expander_row_set_enable_expansion(expander_recordsets, false);
  view_fields.load("");
  view_recordsets.load("");
  switch_transfer_table.set_active(false);
  spin_table_batch.set_value(1000);
  spin_view_batch.set_value(1000);
  m_showing = false;
}

void ObjectsPage::load_table(const std::shared_ptr<MetaObject>& object) {
  auto connection = get_connection();
  if (!connection) return;
  // A separate table object is filled in the background, so the one in the tree is not changed
  // from there.
  auto table =
      model::meta::MetaTable::create_with_names(object->get_database(), object->get_schema(), object->get_name());
  const unsigned generation = ++m_generation;
  ++m_loading;
  connection->run_async<bool>(
      [connection, table] {
        auto adapter = connection->adapter();
        if (adapter) adapter->fill_meta_object(*table, false, true);
        return adapter != nullptr;
      },
      [this, generation, table, object,
       connection](const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result) {
        --m_loading;
        // The user may have selected another row, or unchecked this one, while the columns were
        // being read; its fields must not land in the details of a different object.
        if (generation != m_generation || shown_object() != object) return;
        try {
          result->get();
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(*this, error.what(), "");
          return;
        }
        const auto& options = m_wizard.get_options();
        const std::string fields = get_option(options, object_key(*object, "FIELDS"), "ALL");
        const std::string records = get_option(options, object_key(*object, "RECORDS"), "ALL");
        m_showing = true;
        // initialize() appends to the rows already there, so the editor is emptied first. With the
        // table as both source and target, each field is proposed under its own name: id and name
        // give "id=id" and "name=name". A saved mapping then takes the place of the proposal.
        view_fields.load("");
        view_fields.initialize(*table, *table, false);
        if (fields != "ALL") view_fields.load(fields);
        view_recordsets.initialize(connection, table);
        view_recordsets.load(records != "ALL" ? records : std::string());
        m_showing = false;
      },
      get_cancellable());
}

// The one way the detail widgets write options. It does nothing while widgets are being filled or
// when no checked table or view is selected, so handlers can call it without testing for that.
void ObjectsPage::set_option(const char* word, const std::string& value) {
  if (m_showing) return;
  if (auto object = shown_object()) m_wizard.get_options()[object_key(*object, word)] = value;
}

void ObjectsPage::erase_option(const char* word) {
  if (m_showing) return;
  if (auto object = shown_object()) m_wizard.get_options().erase(object_key(*object, word));
}

// Position 1 of the combo is the advanced mode, stored as "true". Going back to the simple mode
// changes only MODE; the other entries stay in the map and show again when the advanced mode
// returns. The selection handler is then called to show or hide the groups.
void ObjectsPage::transfer_mode_changed_handler() {
  if (m_showing) return;
  auto object = shown_object();
  if (!object) return;
  const bool advanced = adw_combo_row_get_selected(combo_row_mode) == 1;
  set_option("MODE", advanced ? "true" : "false");
  list_selection_changed_handler();
}

void ObjectsPage::fields_expansion_changed_handler() {
  const bool on = adw_expander_row_get_enable_expansion(expander_fields);
  // The title is read as markup, so the translated text is escaped before it is put between the
  // tags.
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(expander_fields),
                                ("<span foreground='red' weight='bold'>" +
                                 Glib::Markup::escape_text(on ? _("Custom fields") : _("All fields")) + "</span>")
                                    .c_str());
  // The switch says which fields go: off is every field, whatever mapping was made.
  if (on) set_option("FIELDS", view_fields.save());
  else erase_option("FIELDS");
}

void ObjectsPage::rowsets_expansion_changed_handler() {
  const bool on = adw_expander_row_get_enable_expansion(expander_recordsets);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(expander_recordsets),
                                ("<span foreground='red' weight='bold'>" +
                                 Glib::Markup::escape_text(on ? _("Custom rowset") : _("All rows")) + "</span>")
                                    .c_str());
  // The batch size can be set only while all rows are copied; custom rowsets disable it.
  spin_table_batch.set_sensitive(!on);
  if (on) set_option("RECORDS", view_recordsets.save());
  else erase_option("RECORDS");
}

void ObjectsPage::view_fields_changed_handler() {
  // Edits count only while the custom choice is on. A FIELDS entry written while it is off would
  // turn the object back to custom fields the next time it is shown.
  if (adw_expander_row_get_enable_expansion(expander_fields)) set_option("FIELDS", view_fields.save());
}

void ObjectsPage::view_recordsets_changed_handler() {
  if (adw_expander_row_get_enable_expansion(expander_recordsets)) set_option("RECORDS", view_recordsets.save());
}

void ObjectsPage::target_name_changed_handler(bool view) {
  set_option("NAME", gtk_editable_get_text(GTK_EDITABLE(view ? entry_view_name : entry_table_name)));
}

void ObjectsPage::transfer_table_changed_handler() {
  // A view's batch size can be edited only if the view is transferred as a table. The sensitivity
  // is set even while the widgets are being filled, when set_option() writes nothing.
  spin_view_batch.set_sensitive(switch_transfer_table.get_active());
  set_option("VIEW2TABLE", switch_transfer_table.get_active() ? "true" : "false");
}

void ObjectsPage::batch_limit_changed_handler(bool view) {
  // Stored as a whole number in text, such as "1000", the form the selection handler parses back.
  set_option("BATCH", std::to_string((view ? spin_view_batch : spin_table_batch).get_value_as_int()));
}

}  // namespace orvandel::interface::storages::transform
