/*
 * Lets the user choose the table to import into and pair the file's columns with its columns. The
 * lists load as a cascade: databases, then schemas, then tables, then the chosen table's columns,
 * each finished read starting the next through its changed handler. Reads run on the connection's
 * worker and come back to callbacks that update the models, with counters keeping programmatic
 * changes and overtaken column reads apart from the user's choices. The pairs live in a store that
 * the target cells edit directly; completing the page writes them to the options and onto the
 * table's columns.
 */
#include "interface/storages/Import/columns_page.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/expression.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/switch.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/form_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Import/import_assistant.hpp"
#include "interface/widgets/table_rows.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::interface::storages::import {

using vossa::contracts::data::get_option;
using widgets::TableRows;

namespace {

// Indexed in completion() by the selected position of combo_action, so the order here must follow
// the order of the rows in that combo box.
constexpr const char* actions[] = {"append", "update", "merge", "delete", "replace"};

// With nothing selected the item is null, the cast gives null and the result is the empty text,
// which the handlers treat as "no name".
std::string selected_text(const Gtk::DropDown& drop) {
  auto item = std::dynamic_pointer_cast<const Gtk::StringObject>(drop.get_selected_item());
  return item ? std::string(item->get_string()) : std::string();
}

// The comparison is exact, case included, and the first of several equal entries wins. Looking up
// the empty text in `targets` gives 0, the entry that stands for no target.
guint position_of(const Glib::RefPtr<Gtk::StringList>& list, const std::string& text) {
  for (guint i = 0; i < list->get_n_items(); ++i)
    if (list->get_string(i).raw() == text) return i;
  return GTK_INVALID_LIST_POSITION;
}

// The size test comes first because the comparison covers just a.size() characters: without it
// "id" would equal "identity". Letters outside ASCII must match exactly.
bool same_ignoring_ascii_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The target drop-down of one mapping row; the user's choice goes into the row's mapping.
class TargetCell : public Gtk::DropDown {
public:
  explicit TargetCell(const Glib::RefPtr<Gtk::StringList>& targets) {
    set_model(targets);
    // The drop-down's search needs an expression that yields the text of an item; without one it
    // has nothing to match the typed text against.
    set_expression(Gtk::PropertyExpression<Glib::ustring>::create(GTK_TYPE_STRING_OBJECT, "string"));
    set_enable_search(true);
    helpers::FormHelper::type_to_search(*this);
    set_valign(Gtk::Align::CENTER);
    property_selected().signal_changed().connect([this] {
      // Selection changes also come from bind() and from a cell that shows no row. Neither is a
      // choice of the user, so neither may reach a mapping.
      if (m_binding || !m_mapping) return;
      // Picking the empty first entry stores an empty target and so clears the mapping, while an
      // invalid position leaves the stored target alone.
      if (get_selected() != GTK_INVALID_LIST_POSITION) m_mapping->set_target(selected_text(*this));
    });
  }
  // Points the cell at another row, or at none when `mapping` is null. The flag is up while the
  // selection is set, so showing a stored target is not taken for a new choice and written back.
  void bind(const Glib::RefPtr<ColumnMapping>& mapping, const Glib::RefPtr<Gtk::StringList>& targets) {
    m_binding = true;
    m_mapping = mapping;
    set_selected(mapping ? position_of(targets, mapping->get_target()) : GTK_INVALID_LIST_POSITION);
    m_binding = false;
  }

private:
  // The row the cell currently shows; null before the first bind and after an unbind.
  Glib::RefPtr<ColumnMapping> m_mapping;
  bool m_binding = false;
};

}  // namespace

Glib::RefPtr<ColumnMapping> ColumnMapping::create(const std::string& source, const std::string& target) {
  return Glib::make_refptr_for_instance<ColumnMapping>(new ColumnMapping(source, target));
}

// The name given to ObjectBase registers a GType of its own for this class, so it has to be unique
// within the process.
ColumnMapping::ColumnMapping(const std::string& source, const std::string& target)
    : Glib::ObjectBase("OrvandelImportColumnMapping"), m_source(source), m_target(target) {}

// Delegates so that the builder exists before the member initialisers, which fetch their widgets
// and models from it.
ColumnsPage::ColumnsPage(ImportAssistant& wizard)
    : ColumnsPage(wizard, helpers::create_builder("/app/gtk/Storages/Import/column.ui")) {}

// Connects the widgets first and starts the database read last; everything that depends on that
// read happens later, in the callbacks of load_list().
ColumnsPage::ColumnsPage(ImportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      mapping(helpers::get_widget<Gtk::ColumnView>(builder, "mapping")),
      combo_database(helpers::get_widget<Gtk::DropDown>(builder, "combo_database")),
      combo_schema(helpers::get_widget<Gtk::DropDown>(builder, "combo_schema")),
      combo_table(helpers::get_widget<Gtk::DropDown>(builder, "combo_table")),
      combo_action(helpers::get_c_widget<AdwComboRow>(builder, "combo_action")),
      switch_inconvertible(helpers::get_widget<Gtk::Switch>(builder, "switch_inconvertible")),
      switch_error_continue(helpers::get_widget<Gtk::Switch>(builder, "switch_error_continue")),
      model_database(helpers::get_object<Gtk::StringList>(builder, "model_database")),
      model_schema(helpers::get_object<Gtk::StringList>(builder, "model_schema")),
      model_table(helpers::get_object<Gtk::StringList>(builder, "model_table")),
      mappings(Gio::ListStore<ColumnMapping>::create()),
      targets(Gtk::StringList::create({""})),
      m_import(wizard) {
  m_title = _("Mapping columns");
  set_spacing(5);
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  adw_combo_row_set_selected(combo_action, 0);
  selection = Gtk::SingleSelection::create(mappings);
  mapping.set_model(selection);

  auto source = Gtk::SignalListItemFactory::create();
  // Setup builds the widget of a cell, and bind fills it whenever the cell is given a row. The
  // view reuses cells while scrolling, so nothing that belongs to one row may be set up here.
  source->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_halign(Gtk::Align::START);
    label->set_xalign(0);
    label->set_hexpand(true);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    item->set_child(*label);
  });
  source->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto row = std::dynamic_pointer_cast<ColumnMapping>(item->get_item());
    if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child())) label->set_text(row ? row->get_source() : "");
  });
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_source")->set_factory(source);
  auto target = Gtk::SignalListItemFactory::create();
  // All the cells share the one `targets` list, so replacing its entries after a table change
  // reaches every drop-down.
  target->signal_setup().connect(
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*Gtk::make_managed<TargetCell>(targets)); });
  target->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* cell = dynamic_cast<TargetCell*>(item->get_child()))
      cell->bind(std::dynamic_pointer_cast<ColumnMapping>(item->get_item()), targets);
  });
  // Lets go of the row when the cell is released; otherwise a later selection change in the idle
  // cell would be written into a mapping it no longer shows.
  target->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* cell = dynamic_cast<TargetCell*>(item->get_child())) cell->bind({}, targets);
  });
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_target")->set_factory(target);

  const auto& options = m_wizard.get_options();
  // Until the columns of a table have been read, the assistant holds one built from just the three
  // names in the options. combo_table_changed_handler() replaces it with the filled one.
  m_import.set_table(model::meta::MetaTable::create_with_names(
      get_option(options, "DATABASE"), get_option(options, "SCHEMA"), get_option(options, "TABLENAME")));

  for (auto* combo : {&combo_database, &combo_schema, &combo_table}) helpers::FormHelper::type_to_search(*combo);
  // The three handlers are skipped while m_filling is up, because load_list() changes the same
  // selections itself and then calls the handler once on its own.
  combo_database.property_selected().signal_changed().connect([this] {
    if (!m_filling) combo_database_changed_handler();
  });
  combo_schema.property_selected().signal_changed().connect([this] {
    if (!m_filling) combo_schema_changed_handler();
  });
  combo_table.property_selected().signal_changed().connect([this] {
    if (!m_filling) combo_table_changed_handler();
  });

  auto connection = m_import.get_connection();
  load_list(
      combo_database, model_database,
      [connection] {
        auto names = helpers::DataHelper::load_databases(*connection);
        // A server that cannot list its databases still has the profile's.
        if (names.empty() && connection->get_server()) names.push_back(connection->get_server()->get_initial());
        return names;
      },
      get_option(options, "DATABASE"), &ColumnsPage::combo_database_changed_handler);
}

ColumnsPage::~ColumnsPage() = default;

std::string ColumnsPage::get_database() const { return selected_text(combo_database); }
std::string ColumnsPage::get_schema() const { return selected_text(combo_schema); }
std::string ColumnsPage::get_table() const { return selected_text(combo_table); }

// Counts the read in m_pending, which get_loading() reports, and counts it off in the callback
// before anything can return. `read` must not touch the page, and `drop` must be a widget that
// lives as long as the page, since the callback keeps a reference to it.
void ColumnsPage::load_list(Gtk::DropDown& drop, const Glib::RefPtr<Gtk::StringList>& model,
                            std::function<std::vector<std::string>()> read, const std::string& wanted,
                            void (ColumnsPage::*changed)()) {
  ++m_pending;
  m_import.get_connection()->run_async<std::vector<std::string>>(
      std::move(read),
      [this, &drop, model, wanted, changed](const auto& result) {
        --m_pending;
        std::vector<std::string> names;
        try {
          // get() hands over the names or throws the error of the read. After an error the old
          // entries and selection stay and `changed` is not run, so the lists further down are not
          // read again.
          names = result->get();
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(*this, Glib::ustring::compose(_("Execute SQL failed: %1"), error.what()), "");
          return;
        }
        // Both the splice and the new selection can signal a change. With the counter up those
        // signals are ignored, and the explicit call at the end runs the handler exactly once,
        // even if the position stays the same while the text behind it differs.
        ++m_filling;
        std::vector<Glib::ustring> texts(names.begin(), names.end());
        model->splice(0, model->get_n_items(), texts);
        const guint found = position_of(model, wanted);
        // For the entries "public" and "sales", a wanted "sales" selects 1 and a wanted "other"
        // falls back to 0. An empty list selects nothing, and `changed` then finds an empty name.
        drop.set_selected(found != GTK_INVALID_LIST_POSITION ? found : (texts.empty() ? GTK_INVALID_LIST_POSITION : 0));
        --m_filling;
        (this->*changed)();
      },
      m_wizard.get_cancellable());
}

void ColumnsPage::combo_database_changed_handler() {
  // Read here, on the main thread, and passed to the worker by value, since the selection may
  // change while the read runs.
  const std::string database = get_database();
  auto connection = m_import.get_connection();
  load_list(
      combo_schema, model_schema,
      [connection, database] {
        auto names = helpers::DataHelper::list_schemas(*connection, database);
        // A dialect without schemas shows one empty entry.
        if (names.empty()) names.emplace_back();
        // The wanted schema is the one in the options, not the one selected before, so it is
        // selected again whenever the new database has a schema of that name.
        return names;
      },
      get_option(m_wizard.get_options(), "SCHEMA"), &ColumnsPage::combo_schema_changed_handler);
}

void ColumnsPage::combo_schema_changed_handler() {
  const std::string database = get_database();
  const std::string schema = get_schema();
  auto connection = m_import.get_connection();
  load_list(
      combo_table, model_table,
      [connection, database, schema] {
        int column = 0;
        // The layout of the result depends on the dialect: the statement reports through `column`
        // which column holds the table names.
        const std::string sql = connection->statement()->show_tables(database, schema, &column);
        std::vector<std::string> names;
        // No statement means an empty list. Nothing is selected then, and
        // combo_table_changed_handler() returns at once because the name is empty.
        if (sql.empty()) return names;
        auto rows = connection->execute_as_model(sql);
        // A null result gives an empty list as well, and a null cell becomes an empty name.
        for (std::size_t i = 0; rows && i < rows->get_n_rows(); ++i)
          names.emplace_back(rows->get_text_at(static_cast<std::size_t>(column), i).value_or(""));
        return names;
      },
      get_option(m_wizard.get_options(), "TABLENAME"), &ColumnsPage::combo_table_changed_handler);
}

// Reads the columns into a fresh table object and hands it to the assistant once the read has
// succeeded, so the assistant never holds one that the worker is still filling.
void ColumnsPage::combo_table_changed_handler() {
  const std::string name = get_table();
  if (name.empty()) return;
  auto table = model::meta::MetaTable::create_with_names(get_database(), get_schema(), name);
  auto connection = m_import.get_connection();
  // Each read remembers its number. If table A starts read 1 and table B read 2 before A has
  // answered, A's callback compares 1 with 2 and drops its result, whichever finishes first.
  const unsigned generation = ++m_table_generation;
  ++m_pending;
  connection->run_async<bool>(
      [connection, table] {
        connection->adapter()->fill_meta_object(*table, false, true);
        return true;
      },
      [this, table, generation](const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result) {
        // Comes before the generation test, because an overtaken read has ended too; otherwise
        // get_loading() would stay true.
        --m_pending;
        // The user has chosen another table meanwhile.
        if (generation != m_table_generation) return;
        try {
          result->get();
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(*this, Glib::ustring::compose("load table columns failed: %1", error.what()), "");
          // Sent on failure as well, so that whoever waits for the end of the read is not left
          // waiting. The assistant keeps its previous table.
          m_signal_table_loaded.emit();
          return;
        }
        m_import.set_table(table);
        // The empty entry puts column n of the table, counted from 0, at position n + 1; remap()
        // relies on that shift.
        std::vector<Glib::ustring> names = {""};
        for (const auto& column : table->get_columns()) names.emplace_back(column->get_name());
        targets->splice(0, targets->get_n_items(), names);
        // Must follow the splice, since it looks the source names up in the new entries of
        // `targets`.
        remap();
        m_signal_table_loaded.emit();
      },
      m_wizard.get_cancellable());
}

// Sets the target of every mapping anew from the current `targets`, overwriting what the user had
// chosen.
void ColumnsPage::remap() {
  // A file without a header names its columns by number: they go to the table's in order.
  const bool by_position = get_option(m_wizard.get_options(), "HAS_HEADER") == "false";
  for (guint i = 0; i < mappings->get_n_items(); ++i) {
    auto row = mappings->get_item(i);
    if (by_position) {
      // With the targets "", "id" and "name", row 0 gets "id" and row 1 "name". For row 2 the test
      // 3 < 3 fails, so a surplus source column gets no target.
      row->set_target(i + 1 < targets->get_n_items() ? std::string(targets->get_string(i + 1)) : std::string());
      continue;
    }
    // The blanks are dropped for the lookup and the stored target, while the mapping keeps its
    // source name unchanged: " name " is paired with "name". Case matters here, so "Name" is not.
    const std::string source = TableRows::strip(row->get_source());
    row->set_target(position_of(targets, source) != GTK_INVALID_LIST_POSITION ? source : std::string());
  }
  // Every target cell shows its mapping again.
  selection->set_model({});
  // set_target() announces nothing, so the cells would go on showing the old targets. Taking the
  // store out and putting it back makes the view bind its rows again.
  selection->set_model(mappings);
}

// Rebuilds the mappings from the columns of the source file, which drops earlier choices. It works
// before or after the target's columns have arrived, because their callback calls remap() again.
// Without a source model the mappings stay as they are.
void ColumnsPage::initialize() {
  m_state = PageState::COMPLETED;
  auto model = m_import.get_model();
  if (!model) return;
  mappings->remove_all();
  for (const auto& column : model->get_columns()) mappings->append(ColumnMapping::create(column->get_name()));
  remap();
}

// Publishes the choices in two forms: as options, and as the SOURCE text on each mapped column of
// the assistant's table.
void ColumnsPage::completion() {
  std::string sources;
  auto table = m_import.get_table();
  // Only this page's choices mark the target: a mapping cleared since the last time no longer holds.
  if (table)
    for (const auto& column : table->get_columns()) column->remove_data(model::meta::MetaObject::SOURCE);
  for (guint i = 0; i < mappings->get_n_items(); ++i) {
    auto row = mappings->get_item(i);
    // Lists every source column in file order, whether or not it has a target: "a" and "b" give
    // "a,b".
    sources += (i ? "," : "") + row->get_source();
    const std::string target = TableRows::strip(row->get_target());
    if (!table || target.empty()) continue;
    for (const auto& column : table->get_columns())
      if (same_ignoring_ascii_case(column->get_name(), target)) {
        // Ties the target column to the source column that fills it. The search stops at the first
        // column whose name matches, ignoring ASCII case.
        column->set_data_text(model::meta::MetaObject::SOURCE, row->get_source());
        break;
      }
  }
  auto& options = m_wizard.get_options();
  options["COLUMNS"] = sources;
  options["DATABASE"] = get_database();
  options["SCHEMA"] = get_schema();
  options["TABLENAME"] = get_table();
  const guint action = adw_combo_row_get_selected(combo_action);
  // An invalid position, which is what the combo box reports with nothing selected, falls back to
  // "append".
  options["ACTION"] = actions[action < std::size(actions) ? action : 0];
  options["CONTINUE"] = switch_error_continue.get_active() ? "true" : "false";
  options["INCONVERTIBLE"] = switch_inconvertible.get_active() ? "null" : "default";
}

}  // namespace orvandel::interface::storages::import
