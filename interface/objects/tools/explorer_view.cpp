/*
 * Lists the database objects of one kind, as a table or as icons, and runs commands on the
 * selected ones. Rows pass through one chain: the loaded table, a text filter, a sorter, then a
 * multi-selection that both views share, so search, order and selection carry over between the
 * layouts. explore() starts a load, and its completion swaps the rows, the message and the state
 * of the commands; a counter drops results overtaken by a newer request. execute() works on the
 * names of the selected rows and then loads the list again. Without a connection nothing is loaded
 * or run.
 */
#include "interface/objects/tools/explorer_view.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include <gdkmm/rectangle.h>
#include <giomm/themedicon.h>
#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/shortcut.h>
#include <gtkmm/shortcutaction.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/shortcuttrigger.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/togglebutton.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/key_actions.hpp"
#include "interface/helpers/popover_parent.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/tree_view_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/editors/editor_pages.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/data/column_model.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iexplorable.hpp"
#include "vossa/contracts/database/iinspectable.hpp"

namespace orvandel::interface::objects {

namespace {

using model::data::DataType;
using model::data::RowModel;
using model::data::TableModel;

// Indexed by the numeric value of DbObject, so the order must follow that enum; entry 0 also
// serves values out of range. N_ only marks the texts for translation, and the constructor
// translates them.
const char* const kind_titles[model::meta::DB_OBJECT_COUNT] = {
    N_("Unknown"),
    N_("Aggregate"),
    N_("Assembly"),
    N_("Backup"),
    N_("Check"),
    N_("Cast"),
    N_("Operator class"),
    N_("Classifier"),
    N_("Column"),
    N_("Constraint"),
    N_("Conversion"),
    N_("Database"),
    N_("Device"),
    N_("Domain"),
    N_("Endpoint"),
    N_("Event"),
    N_("Exclude"),
    N_("External function"),
    N_("Foreign key"),
    N_("Function"),
    N_("Index"),
    N_("Job"),
    N_("Language"),
    N_("Materialized"),
    N_("Operator"),
    N_("Package"),
    N_("Partition function"),
    N_("Primary"),
    N_("Procedure"),
    N_("Query"),
    N_("Report"),
    N_("Role"),
    N_("Routine"),
    N_("Rule"),
    N_("Schema"),
    N_("Sequence"),
    N_("Foreign server"),
    N_("Statistics"),
    N_("Synonym"),
    N_("Table"),
    N_("Tablespace"),
    N_("Trigger"),
    N_("Type"),
    N_("Unique"),
    N_("User"),
    N_("View"),
    N_("Wrapper"),
};

// Works byte by byte. Taking each byte as unsigned char matters: a negative char passed to tolower
// is undefined behaviour, and UTF-8 names contain bytes above 127.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The cell style of a value type, in the grid's classes.
const char* type_class(DataType type) {
  // The ranges rest on the numeric order of DataType, so a value inserted into that enum shifts
  // them. Numbers outside the ranges, such as 12 to 14, get "datagrid-others".
  const int t = model::data::to_int(type);
  if (t >= 2 && t <= 11) return "datagrid-integer";
  if ((t >= 15 && t <= 18) || (t >= 19 && t <= 23)) return "datagrid-float";
  if (t >= 24 && t <= 28) return "datagrid-string";
  if (t == 29 || t == 30) return "datagrid-spatial";
  if (t == 31 || t == 32) return "datagrid-binary";
  return "datagrid-others";
}

// The classes a cell can be given when it is bound. Binding removes them all before adding one, so
// a class newly returned by type_class must be listed here too, or it would stick to reused
// labels.
const char* const cell_classes[] = {"datagrid-integer", "datagrid-float",  "datagrid-string", "datagrid-spatial",
                                    "datagrid-binary",  "datagrid-others", "datagrid-dbnull"};

// Null for a null item and for an object that is not a RowModel; callers test for it.
Glib::RefPtr<RowModel> row_of(const Glib::RefPtr<Glib::ObjectBase>& item) {
  return std::dynamic_pointer_cast<RowModel>(item);
}

// The kind icons come from the icon theme; a theme without them shows a generic document.
void set_icon(Gtk::Image& image, const std::string& name) {
  image.set(Gio::ThemedIcon::create(std::vector<Glib::ustring>{name, "x-office-document-symbolic"}));
}

// A null value becomes an empty string here; code that must tell the two apart asks the row
// itself.
std::string text_at(const RowModel& row, std::size_t index) {
  auto text = row.get_text_at(index);
  return text ? std::string(*text) : std::string();
}

// The row object of a list item handed to a C callback, without a reference.
const RowModel* row_of(gconstpointer item) {
  auto* base = Glib::ObjectBase::_get_current_wrapper(static_cast<GObject*>(const_cast<gpointer>(item)));
  return dynamic_cast<const RowModel*>(base);
}

// Orders rows by the text of one column.
int compare_rows(gconstpointer a, gconstpointer b, gpointer column) {
  const auto* left = row_of(a);
  const auto* right = row_of(b);
  if (!left || !right) return GTK_ORDERING_EQUAL;
  // The column number is stored in the user data pointer itself, as make_columns packs it, so
  // there is nothing to allocate or free.
  const auto index = static_cast<std::size_t>(GPOINTER_TO_SIZE(column));
  // Compares bytes, not numbers or locale order: "10" comes before "9" and "Z" before "a". A null
  // value counts as empty and so comes before any text in ascending order.
  const int order = text_at(*left, index).compare(text_at(*right, index));
  return order < 0 ? GTK_ORDERING_SMALLER : order > 0 ? GTK_ORDERING_LARGER : GTK_ORDERING_EQUAL;
}

}  // namespace

ExplorerView::ExplorerView() : Glib::ObjectBase("OrvandelExplorerView") {
  // Translated once and kept, which lets get_title_of hand out references.
  for (const char* title : kind_titles) m_titles.emplace_back(_(title));

  auto builder = helpers::create_builder("/app/gtk/Objects/Explorer/explorer.ui");
  auto& root = helpers::get_widget<Gtk::Box>(builder, "root");
  auto general = [] {
    // Without the service container (a page made on its own) the defaults apply.
    auto settings = vossa::foundation::Services::container() ? helpers::ServiceHelper::setting() : nullptr;
    return settings ? settings->get_general() : nullptr;
  }();
  const bool minor_text = general && general->get_toolbar_minor_text();
  m_toolbar = &helpers::get_derived_widget<widgets::Toolbar>(
      builder, "toolbar", minor_text ? widgets::ToolbarStyle::BOTH : widgets::ToolbarStyle::ICON,
      Gtk::IconSize::NORMAL);
  m_stack = &helpers::get_widget<Gtk::Stack>(builder, "stack");
  m_spinner = &helpers::get_widget<Gtk::Spinner>(builder, "spinner");
  m_view_detail = &helpers::get_widget<Gtk::ColumnView>(builder, "view_detail");
  m_view_iconic = &helpers::get_widget<Gtk::GridView>(builder, "view_iconic");
  m_search_entry = &helpers::get_widget<Gtk::SearchEntry>(builder, "search_entry");
  m_notice = &helpers::get_widget<Gtk::Box>(builder, "notice");
  m_label_notice = &helpers::get_widget<Gtk::Label>(builder, "label_notice");
  m_button_edit = &helpers::get_widget<Gtk::Button>(builder, "button_edit");
  m_button_append = &helpers::get_widget<Gtk::Button>(builder, "button_append");
  set_child(root);
  // The commands are the window's: the list in sight says what they do.
  signal_map().connect([this] { update_commands(); });

  // The C constructor returns a reference that the wrapper takes over. The filter holds a bare
  // pointer to this page, with no destroy notification.
  m_custom_filter = Glib::wrap(GTK_FILTER(
      gtk_custom_filter_new(helpers::SignalGuard::callback([](gpointer item, gpointer self) -> gboolean {
                              return static_cast<ExplorerView*>(self)->filter(row_of(static_cast<gconstpointer>(item)));
                            }),
                            this, nullptr)));
  // Starts without rows; show_list puts each loaded table in at this end of the chain, and filter,
  // sorter and selection stay in place.
  m_filter_model = Gtk::FilterListModel::create(Glib::RefPtr<Gio::ListModel>(), m_custom_filter);
  // The column view's own sorter follows the header clicks and uses the sorters that make_columns
  // gives the columns, so the order chosen in the table holds for the icons too.
  m_sort_model = Gtk::SortListModel::create(m_filter_model, m_view_detail->get_sorter());
  // Thousands of objects are filtered and sorted in slices between frames, not in one stall.
  m_filter_model->set_incremental(true);
  m_sort_model->set_incremental(true);
  selection = Gtk::MultiSelection::create(m_sort_model);
  m_view_detail->set_model(selection);
  m_view_iconic->set_model(selection);
  setup_iconic();

  // DIFFERENT has every row tested again. An edited search may let in rows as well as drop them,
  // so a hint of stricter or looser would be wrong.
  m_search_entry->signal_search_changed().connect(
      [this] { gtk_filter_changed(m_custom_filter->gobj(), GTK_FILTER_CHANGE_DIFFERENT); });
  auto& button_search = helpers::get_widget<Gtk::ToggleButton>(builder, "button_search");
  // Hiding the entry keeps its text, and the filter keeps applying it.
  button_search.signal_toggled().connect([this, &button_search] {
    m_search_entry->set_visible(button_search.get_active());
    // Shown, it takes the keyboard: the search is typed at once.
    if (button_search.get_active()) m_search_entry->grab_focus();
  });
  for (const char* id : {"button_iconic", "button_detail"}) {
    auto& button = helpers::get_widget<Gtk::ToggleButton>(builder, id);
    button.signal_toggled().connect([this, &button] {
      // Switching layouts toggles two buttons; the one going off is ignored.
      if (!button.get_active()) return;
      // The button's widget name doubles as the name of the stack page to show, so the two must
      // match in the UI file.
      m_layout = button.get_name();
      // During a load the choice is only remembered. explore() shows the chosen layout when the
      // load ends, so the spinner page is not replaced too early.
      if (!m_loading) show_layout();
    });
  }

  // The activated position is not passed on; the action is left to find its rows through the
  // selection.
  m_view_detail->signal_activate().connect([this](guint) { m_view_detail->activate_action("explorer.open"); });
  m_pop_menu_detail.set_has_arrow(false);
  helpers::attach_popover(GTK_WIDGET(m_pop_menu_detail.gobj()), GTK_WIDGET(m_view_detail->gobj()));
  m_pop_menu_iconic.set_has_arrow(false);
  helpers::attach_popover(GTK_WIDGET(m_pop_menu_iconic.gobj()), GTK_WIDGET(m_view_iconic->gobj()));
  // Routines come in two kinds, so appending one needs this choice first; ask_routine_kind opens
  // the menu at the Append button.
  auto kinds = Gio::Menu::create();
  kinds->append(_("New function"), "explorer.append-function");
  kinds->append(_("New procedure"), "explorer.append-procedure");
  m_pop_menu_append.set_menu_model(kinds);
  helpers::attach_popover(GTK_WIDGET(m_pop_menu_append.gobj()), GTK_WIDGET(m_button_append->gobj()));
  auto pressed = Gtk::GestureClick::create();
  // Button 3 is the secondary button. The gesture sits on the whole table, so a press below the
  // last row also opens a menu.
  pressed->set_button(3);
  pressed->signal_pressed().connect([this](int, double x, double y) {
    // The menu acts on the row under the pointer.
    helpers::select_row_at(*m_view_detail, selection, x, y);
    open_context_menu(m_pop_menu_detail, x, y);
  });
  m_view_detail->add_controller(pressed);

  // The handler returns whether GTK found an "explorer.rename" action to activate from this
  // widget.
  helpers::KeyActions::attach(*this, keys(), {{"rename", [this] {
                                                 return gtk_widget_activate_action(GTK_WIDGET(gobj()),
                                                                                   "explorer.rename", nullptr) != FALSE;
                                               }}});
}

// Built on the first call and shared after that, so its texts keep the language in use at that
// moment.
const helpers::KeyGroup& ExplorerView::keys() {
  // F2 renames the selected object, as in file managers.
  static const helpers::KeyGroup group{
      "objects", _("Object list keys"), _("Keys of the object list"), {{"rename", {"F2"}}}};
  return group;
}

ExplorerView::~ExplorerView() {
  // Loads still running must not call back into a page that is going.
  close();
  // The views took their menus away when they went; a view still here gives its menu back now.
  for (auto* menu : {&m_pop_menu_detail, &m_pop_menu_iconic})
    if (menu->get_parent()) menu->unparent();
}

const std::string& ExplorerView::get_title_of(DbObject kind) const {
  const int index = static_cast<int>(kind);
  return m_titles[index >= 0 && index < model::meta::DB_OBJECT_COUNT ? index : 0];
}

void ExplorerView::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                              const std::string& object, const std::string& extend) {
  // The base class goes first because explore() takes the connection from get_connection(), not
  // from this argument. Whatever object was named, the page opens with the tables.
  Worksheet::initialize(connection, database, schema, object, extend);
  if (!connection) return;
  build_menus(connection);
  explore(DbObject::TABLE, database, schema, "orvandel-object-table", "");
}

// Fills m_menus with two entries for each kind the inspector names: "menu_<name>_nothing" for an
// empty selection and "menu_<name>_selected" otherwise. Without an inspector the map stays empty
// and get_context_menu returns null.
void ExplorerView::build_menus(const Connection& connection) {
  m_menus.clear();
  auto inspector = connection->inspector();
  if (!inspector) return;
  auto server = connection->get_server();
  // Lower case because the name becomes part of a resource path: "MySQL" gives
  // "/app/mysql/gtk/Objects/Explorer/menu_mysql.ui". A connection without a server is treated as
  // MySQL.
  const std::string provider = lower(server ? server->get_provider() : std::string("mysql"));
  const auto names = inspector->support(vossa::contracts::database::DbMetaType::EXPLORABLE);
  // One set for the process per provider and object kinds: GTK keeps the sections a context menu
  // showed, so menus built for each page stayed behind it.
  static std::map<std::string, std::map<std::string, Glib::RefPtr<Gio::MenuModel>>> shared;
  // The line break keeps the names apart: "table" and "view" on MySQL make "mysql\ntable\nview".
  // The cache has no lock, so pages must be built on one thread.
  std::string shared_key = provider;
  for (const auto& name : names) shared_key += "\n" + name;
  auto& menus = shared[shared_key];
  if (menus.empty()) {
    auto builder = Gtk::Builder::create();
    // Only the MySQL menus ship; another provider gets the common menus alone.
    for (const std::string& path : {"/app/" + provider + "/gtk/Objects/Explorer/menu_" + provider + ".ui",
                                    std::string("/app/gtk/Objects/Explorer/menu_common.ui")}) {
      try {
        builder->add_from_resource(path);
      } catch (const Glib::Error& error) {
        // The common menus are required, since the lookups below depend on them, and g_error ends
        // the program. A missing provider file only logs a warning and the loop goes on.
        if (path.find("menu_common") != std::string::npos) g_error("Unable to load file: %s", error.what());
        g_warning("Unable to load file: %s", error.what());
      }
    }
    auto nothing = helpers::get_object<Gio::MenuModel>(builder, "menu_common_nothing");
    auto selected = helpers::get_object<Gio::MenuModel>(builder, "menu_common_selected");
    for (const auto& name : names) {
      for (auto [suffix, common] : {std::pair{"_nothing", nothing}, std::pair{"_selected", selected}}) {
        const std::string key = "menu_" + name + suffix;
        auto menu = std::dynamic_pointer_cast<Gio::Menu>(builder->get_object(key));
        if (menu) {
          // Happens once per cached set. Running it again on the same menu would add the common
          // section a second time.
          menu->append_section(common);
          menus[key] = menu;
        } else {
          menus[key] = common;
        }
      }
    }
  }
  // Copies the map but not the menus: pages with the same key show the same menu objects, so a
  // page must not change them.
  m_menus = menus;
}

void ExplorerView::explore(DbObject kind, const std::string& database, const std::string& schema,
                           const std::string& icon, const std::string& extend) {
  // Icon and title change at once, while database, schema, extend and kind wait until the rows are
  // in. After a failed load they still describe the list that stays on screen.
  m_icon = icon;
  panel_widget_set_icon_name(panel_gobj(), icon.c_str());
  panel_widget_set_title(panel_gobj(), get_title_of(kind).c_str());
  auto connection = get_connection();
  if (!connection) return;
  auto explorer = connection->explorer();
  g_return_if_fail(explorer != nullptr);

  // A MySQL database is its own one schema: the database alone (its node in the object tree) lists
  // its objects.
  auto server = connection->get_server();
  // The name is compared as the server spells it, unlike the lower-case form in build_menus. With
  // MySQL, database "shop" and no schema, the load gets schema "shop"; with another provider the
  // schema stays empty.
  const std::string provider = server ? server->get_provider() : std::string();
  const std::string schema_name = schema.empty() && (provider == "MySQL" || provider == "MariaDB") ? database : schema;

  // Each request takes the next number. If request 2 starts while 1 is running, the result of 1
  // finds 1 != 2 and returns without touching the spinner or m_loading, which by then belong to
  // request 2.
  const unsigned generation = ++m_generation;
  m_loading = true;
  m_spinner->start();
  m_stack->set_visible_child("loading");
  using Loaded = std::pair<Glib::RefPtr<TableModel>, std::string>;
  // The first function does the loading and uses only its own copies, no widget or member of the
  // page. The second one updates the page.
  connection->run_async<Loaded>(
      [explorer, kind, database, schema = schema_name, extend] {
        auto model = explorer->load_objects(kind, database, schema, extend);
        // Turning a null table into an error leaves the completion with one failure path and a
        // model it can use unchecked.
        if (!model) throw Glib::Error(g_quark_from_static_string("Explorer"), -1, "Dataset is null");
        return Loaded{model, explorer->get_notice(kind, *model)};
      },
      [this, generation, kind, database, schema = schema_name, extend](const auto& result) {
        if (generation != m_generation) return;  // a newer list is on its way
        m_loading = false;
        m_spinner->stop();
        Glib::RefPtr<TableModel> model;
        std::string notice;
        try {
          // get() throws the error raised during the load, so nothing of the page's list has
          // changed when the handler below runs.
          std::tie(model, notice) = result->get();
        } catch (const Glib::Error& error) {
          // Leaves the loading page before the message appears; the earlier list is shown behind
          // it.
          show_layout();
          dialogs::MessageBox::error(this, Glib::ustring::compose(_("Failed to load tables: %1"), error.what()), "");
          m_signal_explored.emit(false);
          return;
        }
        set_database(database);
        set_schema(schema);
        set_extend(extend);
        // A search typed for another kind would hide this kind's objects.
        if (kind != m_kind) m_search_entry->set_text("");
        // Set after the comparison above, which needs the old kind, and before show_list, because
        // binding the new cells reads it to choose their icons.
        m_kind = kind;
        show_list(model);
        m_label_notice->set_text(notice);
        m_notice->set_visible(!notice.empty());
        update_commands();
        // A MySQL database is its own schema: its name once says where the list comes from.
        const std::string place = schema.empty() || schema == database ? database : database + "." + schema;
        // Database "shop" with schema "public" gives "Table list of shop.public"; with schema
        // "shop" or none it gives "Table list of shop". With no place at all the "of" part is
        // dropped.
        m_message = place.empty() ? Glib::ustring::compose(_("%1 list"), get_title_of(kind))
                                  : Glib::ustring::compose(_("%1 list of %2"), get_title_of(kind), place);
        show_layout();
        m_signal_explored.emit(true);
      },
      get_cancellable());
}

void ExplorerView::update_commands() {
  // Before a kind is known there is nothing to decide, so the window's commands keep their state.
  if (m_kind == DbObject::UNKNOWN) return;
  auto connection = get_connection();
  auto server = connection ? connection->get_server() : nullptr;
  // Edit and Append open the kind's editor; a kind without one says so instead of doing nothing.
  const bool editable = EditorPage::of(m_kind) != nullptr &&
                        !(m_kind == DbObject::DATABASE && server && server->get_provider() == "SQLite");
  helpers::ActionHelper::update_action_sensitive("explorer", "edit", editable);
  helpers::ActionHelper::update_action_sensitive("explorer", "append", editable);
  const std::string why = Glib::ustring::compose(_("No editor for the kind “%1”: Source shows the SQL that makes one."),
                                                 get_title_of(m_kind));
  m_button_edit->set_tooltip_text(editable ? _("Edit") : why);
  m_button_append->set_tooltip_text(editable ? _("Append") : why);
}

// The name comes from the layout buttons and must be that of a page in the stack.
void ExplorerView::show_layout() { m_stack->set_visible_child(m_layout); }

void ExplorerView::show_list(const Glib::RefPtr<TableModel>& model) {
  // The old selection is cleared before the rows change, so no position selected in the old list
  // carries over to the new one.
  selection->unselect_all();
  // Columns change on an empty list: with thousands of rows in place, every column added or
  // removed would lay the rows out again.
  std::string columns;
  // Builds a signature of titles and type numbers. Columns "Name" and "Type", both of type 24,
  // give "Name", 0x1f, "24", 0x1e, "Type", 0x1f, "24", 0x1e; the separators keep different column
  // sets from running together into the same text. When it is unchanged the columns stay, along
  // with the widths and sort order the user set.
  for (const auto& column : model->get_columns())
    columns += column->get_title().value_or(column->get_name()) + '\x1f' +
               std::to_string(model::data::to_int(column->get_data_type())) + '\x1e';
  if (columns != m_columns) {
    m_filter_model->set_model(Glib::RefPtr<Gio::ListModel>());
    make_columns(model);
    m_columns = columns;
  }
  m_filter_model->set_model(model);
}

void ExplorerView::make_columns(const Glib::RefPtr<TableModel>& model) {
  // The list of columns shrinks with each removal, so the loop takes item 0 until none is left;
  // counting an index upwards would skip every second column.
  while (auto columns = m_view_detail->get_columns()) {
    if (columns->get_n_items() == 0) break;
    m_view_detail->remove_column(std::dynamic_pointer_cast<Gtk::ColumnViewColumn>(columns->get_object(0)));
  }
  const auto& columns = model->get_columns();
  for (std::size_t index = 0; index < columns.size(); ++index) {
    const auto& column = columns[index];
    const DataType type = column->get_data_type();
    auto factory = Gtk::SignalListItemFactory::create();
    // Setup builds empty widgets, and bind fills them for each row they come to show. The index is
    // captured by value because the factories outlive this loop.
    factory->signal_setup().connect([index](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto* label = Gtk::make_managed<Gtk::Label>();
      label->set_hexpand(true);
      label->set_xalign(0);
      if (index != 0) {
        helpers::mark_row_cell(*label, item);
        item->set_child(*label);
        return;
      }
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
      box->append(*Gtk::make_managed<Gtk::Image>());
      box->append(*label);
      helpers::mark_row_cell(*box, item);
      item->set_child(*box);
    });
    factory->signal_bind().connect([this, index, type](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto row = row_of(item->get_item());
      if (!row) return;
      Gtk::Label* label = nullptr;
      if (index == 0) {
        // Relies on the order made in setup: image first, label last. Another widget added at
        // either end would break this lookup and the same one in the icon view.
        auto* box = dynamic_cast<Gtk::Box*>(item->get_child());
        if (!box) return;
        auto* image = dynamic_cast<Gtk::Image*>(box->get_first_child());
        label = dynamic_cast<Gtk::Label*>(box->get_last_child());
        // A routine list mixes functions and procedures, so each row gets its own icon; other
        // kinds share the icon given to explore().
        if (image) set_icon(*image, m_kind == DbObject::ROUTINE ? routine_icon(*row, true) : m_icon);
      } else {
        label = dynamic_cast<Gtk::Label*>(item->get_child());
      }
      if (!label) return;
      // Labels are reused while scrolling and may still carry the class of the row they showed
      // before.
      for (const char* css : cell_classes) label->remove_css_class(css);
      // A row may hold fewer values than there are columns. A value that is missing is shown like
      // a null one: no text, with the "datagrid-dbnull" class to set it apart from an empty
      // string.
      const auto text = index < row->get_n_values() ? row->get_text_at(index) : std::nullopt;
      label->add_css_class(text ? type_class(type) : "datagrid-dbnull");
      label->set_text(text ? Glib::ustring(std::string(*text)) : Glib::ustring());
    });
    auto view_column = Gtk::ColumnViewColumn::create(column->get_title().value_or(column->get_name()), factory);
    view_column->set_resizable(true);
    // The index goes into the pointer that compare_rows unpacks. The wrapper takes over the
    // reference the C constructor returns.
    view_column->set_sorter(Glib::wrap(GTK_SORTER(
        gtk_custom_sorter_new(helpers::SignalGuard::callback<compare_rows>(), GSIZE_TO_POINTER(index), nullptr))));
    m_view_detail->append_column(view_column);
  }
}

// One factory serves every kind, since an item shows only the icon and column 0; unlike the
// table's columns it is never rebuilt.
void ExplorerView::setup_iconic() {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_icon_size(Gtk::IconSize::LARGE);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_wrap(true);
    label->set_xalign(0.5);
    label->set_hexpand(true);
    label->set_justify(Gtk::Justification::CENTER);
    box->append(*image);
    box->append(*label);
    // Only items carry the gesture: a press on the empty area opens nothing.
    auto click = Gtk::GestureClick::create();
    // Button 0 makes the gesture accept any button; the handler asks which one it was.
    click->set_button(0);
    std::weak_ptr<Gtk::ListItem> weak = item;
    click->signal_pressed().connect([this, box, click, weak](int n_press, double x, double y) {
      auto list_item = weak.lock();
      if (!list_item) return;
      const guint button = click->get_current_button();
      if (button == 1 && n_press == 2) {
        box->activate_action("explorer.open");
      } else if (button == 3) {
        // The menu acts on the item under the pointer.
        if (!selection->is_selected(list_item->get_position())) selection->select_item(list_item->get_position(), true);
        double gx = x, gy = y;
        box->translate_coordinates(*m_view_iconic, x, y, gx, gy);
        open_context_menu(m_pop_menu_iconic, gx, gy);
      }
    });
    box->add_controller(click);
    item->set_child(*box);
  });
  factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto row = row_of(item->get_item());
    auto* box = dynamic_cast<Gtk::Box*>(item->get_child());
    if (!row || !box) return;
    if (auto* image = dynamic_cast<Gtk::Image*>(box->get_first_child()))
      set_icon(*image, m_kind == DbObject::ROUTINE ? routine_icon(*row, false) : m_icon);
    // The name goes into markup, so it has to be escaped: "R&D" unescaped would not parse.
    if (auto* label = dynamic_cast<Gtk::Label*>(box->get_last_child()))
      label->set_markup("<big>" + Glib::Markup::escape_text(text_at(*row, 0)) + "</big>");
  });
  m_view_iconic->set_factory(factory);
}

// Column 1 of the row holds the routine type. With an icon "a-b-routine" and type "FUNCTION",
// `cut` drops the last part and gives "a-b-function"; without it the result is
// "a-b-routine-function". Only the cut form replaces unknown types with "routine".
std::string ExplorerView::routine_icon(const RowModel& row, bool cut) const {
  std::string base = m_icon;
  if (cut) {
    const auto dash = base.rfind('-');
    if (dash != std::string::npos) base.erase(dash);
  }
  std::string type = lower(text_at(row, 1));
  if (cut && type != "function" && type != "procedure" && type != "routine") type = "routine";
  return base + "-" + type;
}

// Keeps a row when any of its values contains the search text. The match is case-sensitive, so
// "ord" finds "orders" but not "Orders". Null values are skipped, and an empty search matches any
// value that is not null.
bool ExplorerView::filter(const RowModel* row) const {
  if (!row) return false;
  const std::string needle = m_search_entry->get_text();
  for (std::size_t i = 0; i < row->get_n_values(); ++i) {
    auto text = row->get_text_at(i);
    if (text && text->find(needle) != std::string_view::npos) return true;
  }
  return false;
}

// Returns the rows in display order, not in the order they were selected. Positions refer to the
// filtered and sorted list, so rows the search hides are not included. The references keep the
// rows alive even if the list is replaced.
std::vector<Glib::RefPtr<RowModel>> ExplorerView::get_selected_rows() const {
  std::vector<Glib::RefPtr<RowModel>> rows;
  const guint n = selection->get_n_items();
  auto selected = selection->get_selection(0, n);
  for (guint position = 0; position < n; ++position)
    if (selected->contains(position))
      if (auto row = row_of(selection->get_object(position))) rows.push_back(row);
  return rows;
}

// Rebuilds a key of the form build_menus stores. Kind text "foreign-key" with extend "X" and a
// selected row gives "menu_foreign_key_x_selected"; an empty or "unknown" extend adds nothing. A
// key not in the map gives null.
Glib::RefPtr<Gio::MenuModel> ExplorerView::get_context_menu() const {
  std::string kind = lower(model::meta::to_string(m_kind));
  std::replace(kind.begin(), kind.end(), '-', '_');
  if (!get_extend().empty() && get_extend() != "unknown") kind += "_" + get_extend();
  const std::size_t count = get_selected_rows().size();
  const std::string key = lower("menu_" + kind + (count == 0 ? "_nothing" : "_selected"));
  auto found = m_menus.find(key);
  return found == m_menus.end() ? Glib::RefPtr<Gio::MenuModel>() : found->second;
}

void ExplorerView::open_context_menu(Gtk::PopoverMenu& popover, double x, double y) {
  const std::size_t count = get_selected_rows().size();
  // Rename takes exactly one object. With nothing selected the action keeps the state it had.
  if (count > 0) helpers::ActionHelper::update_action_sensitive("explorer", "rename", count == 1);
  // Looked up at each opening, because the kind, the extend and the selection may have changed
  // since the last one.
  popover.set_menu_model(get_context_menu());
  // An empty rectangle makes the menu point at the press itself; x and y must be in the
  // coordinates of the popover's parent view.
  popover.set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 0, 0));
  popover.popup();
}

void ExplorerView::ask_routine_kind() { m_pop_menu_append.popup(); }

void ExplorerView::execute(const std::string& command) {
  auto rows = get_selected_rows();
  auto connection = get_connection();
  if (rows.empty() || !connection) return;
  auto explorer = connection->explorer();
  std::vector<std::string> names;
  // Column 0 is taken as the object's name. The names are copied now, so later changes to the
  // selection or the list do not affect the run.
  for (const auto& row : rows) names.push_back(text_at(*row, 0));
  connection->run_async<void>(
      [explorer, names, kind = m_kind, database = get_database(), schema = get_schema(), extend = get_extend(),
       command] {
        // One object after another; the first error ends the loop, leaving the objects before it
        // changed and those after it untouched.
        for (const auto& name : names) explorer->exec_command(kind, database, schema, name, extend, command);
      },
      [this](const auto& result) {
        try {
          result->get();
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(this, Glib::ustring::compose(_("Failed to load tables: %1"), error.what()), "");
        }
        // Reloads after a failure too, because part of the objects may already have been changed.
        explore(m_kind, get_database(), get_schema(), m_icon, get_extend());
      },
      get_cancellable());
}

}  // namespace orvandel::interface::objects
