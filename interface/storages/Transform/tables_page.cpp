/*
 * Pairs each source table with a target table and keeps the key and field mappings of every pair.
 * The tables of both sides are read off the main loop, then listed with equal names paired, and
 * choices already in the option map are laid over that. Cells and the mapping window write into
 * the rows of the pair table, not into the options; the rows reach the option map when the page
 * completes or a profile is saved. The preview switch is the exception and writes its option at
 * once.
 */
#include "interface/storages/Transform/tables_page.hpp"

#include <algorithm>

#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Transform/field_mapping.hpp"
#include "interface/storages/Transform/options_dialog.hpp"
#include "interface/storages/Transform/result_page.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "interface/widgets/list_cells.hpp"
#include "interface/widgets/table_rows.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::interface::storages::transform {

using vossa::contracts::data::get_option;
using widgets::ListCells;
using widgets::TableRows;

namespace {

// A cell bound to one row of the pair table; changes the user makes go to `changed`, never the
// ones made while binding.
template <class Widget> class PairCell : public Widget {
public:
  // Null while the cell is not bound; the change handlers test it, so that a change of an unbound
  // cell reaches no row.
  Glib::RefPtr<model::data::RowModel> row;
  // True while bind() sets the widget, which emits the same change signal as an edit by the user.
  bool binding = false;
};

// The drop-down of target tables. The cells share one list of names, whose first entry is empty
// and stands for no target.
class TargetCell : public PairCell<Gtk::DropDown> {
public:
  explicit TargetCell(const Glib::RefPtr<Gtk::StringList>& names) {
    set_model(names);
    set_valign(Gtk::Align::CENTER);
    property_selected().signal_changed().connect([this, names] {
      if (binding || !row) return;
      const guint selected = get_selected();
      // With nothing selected the position lies past the end of the list, and the target is stored
      // as empty.
      TableRows::set_text(*row, TablesPage::TARGET,
                          selected < names->get_n_items() ? std::string(names->get_string(selected)) : "");
    });
  }

  void bind(const Glib::RefPtr<model::data::RowModel>& bound, const Glib::RefPtr<Gtk::StringList>& names) {
    binding = true;
    row = bound;
    const std::string target = bound ? TableRows::text(*bound, TablesPage::TARGET) : "";
    // A target that is not among the names falls back to position 0, the empty entry.
    guint position = 0;
    for (guint i = 0; i < names->get_n_items(); ++i)
      if (std::string(names->get_string(i)) == target) {
        position = i;
        break;
      }
    set_selected(position);
    binding = false;
  }
};

// The entry for a key or field mapping, with an icon that opens the mapping editor. An empty
// mapping is shown as the translated word "Default", and that word is never stored in the row.
class MappingCell : public PairCell<Gtk::Entry> {
public:
  MappingCell(std::size_t column, std::function<void(const Glib::RefPtr<model::data::RowModel>&)> open)
      : m_column(column) {
    set_valign(Gtk::Align::CENTER);
    set_hexpand(true);
    add_css_class("success");
    set_icon_from_icon_name("mail-attachment-symbolic", Gtk::Entry::IconPosition::SECONDARY);
    set_icon_tooltip_text(column == TablesPage::KEYS ? _("Click to enlarge key mapping editor...")
                                                     : _("Click to enlarge field mapping editor..."),
                          Gtk::Entry::IconPosition::SECONDARY);
    signal_changed().connect([this] {
      if (binding || !row) return;
      const std::string text = get_text();
      // Typing "Default" clears the mapping; other text is stored as typed, at each change.
      TableRows::set_text(*row, m_column, text == _("Default") ? "" : text);
    });
    signal_icon_press().connect([this, open](Gtk::Entry::IconPosition position) {
      // The row is taken at the moment of the click, since the list may have bound the cell to
      // another one since it was made.
      if (position == Gtk::Entry::IconPosition::SECONDARY && row) open(row);
    });
  }

  void bind(const Glib::RefPtr<model::data::RowModel>& bound) {
    binding = true;
    row = bound;
    const std::string text = bound ? TableRows::text(*bound, m_column) : "";
    set_text(text.empty() ? _("Default") : text);
    binding = false;
  }

private:
  std::size_t m_column;
};

// Builds a column's factory from two callables: `make` creates the widget once per list item, and
// `bind` fills it each time the item is given a row. Both are copied into the handlers and must
// stay valid as long as the factory. Cell has to be the type `make` creates, or else the cast
// fails and the cell stays unfilled.
template <class Cell, class Make, class Bind> Glib::RefPtr<Gtk::SignalListItemFactory> cells(Make make, Bind bind) {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([make](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*make()); });
  factory->signal_bind().connect([bind](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* cell = dynamic_cast<Cell*>(item->get_child())) bind(*cell, TableRows::row_of(*item));
  });
  factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    // Letting go of the row here keeps an item waiting for reuse from writing into the row it
    // showed before.
    if (auto* cell = dynamic_cast<Cell*>(item->get_child())) cell->row.reset();
  });
  return factory;
}

}  // namespace

TablesPage::TablesPage(TransformAssistant& wizard)
    : TablesPage(wizard, helpers::create_builder("/app/gtk/Storages/Transform/tables.ui")) {}

TablesPage::TablesPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      view_tables(helpers::get_widget<Gtk::ColumnView>(builder, "view_tables")),
      switch_preview(helpers::get_widget<Gtk::Switch>(builder, "switch_preview")),
      m_transform(wizard) {
  m_title = _("Table mapping");
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  // The cells address these columns by SOURCE, SELECTION, TARGET, KEYS and FIELDS, so the order
  // here and in the rows fill() appends must agree with those constants.
  pairs = TableRows::create({"source", "selection", "target", "keys", "fields"}, {false, true});
  target_names = Gtk::StringList::create({});
  selection = Gtk::MultiSelection::create(pairs);
  view_tables.set_model(selection);
  auto column = [&](const char* id) { return helpers::get_object<Gtk::ColumnViewColumn>(builder, id); };
  column("column_table_source")->set_factory(ListCells::name(SOURCE));
  column("column_selection")
      ->set_factory(ListCells::toggle(SELECTION, [](model::data::RowModel& row, std::size_t, bool active) {
        TableRows::set_flag(row, SELECTION, active);
      }));
  column("column_table_target")
      ->set_factory(cells<TargetCell>(
          [this] { return Gtk::make_managed<TargetCell>(target_names); },
          [this](TargetCell& cell, const Glib::RefPtr<model::data::RowModel>& row) { cell.bind(row, target_names); }));
  // Both mapping columns use the same cell; they differ in the column written and in whether the
  // editor maps keys or fields.
  for (const auto& [id, which] : {std::pair{"column_mapping_keys", KEYS}, std::pair{"column_mapping_fields", FIELDS}}) {
    const bool keys = which == KEYS;
    column(id)->set_factory(cells<MappingCell>(
        [this, which, keys] {
          return Gtk::make_managed<MappingCell>(
              which, [this, keys](const Glib::RefPtr<model::data::RowModel>& row) { do_field_mapping(row, keys); });
        },
        [](MappingCell& cell, const Glib::RefPtr<model::data::RowModel>& row) { cell.bind(row); }));
  }
  // A profile holds the pairs as they are shown, also before Next.
  helpers::get_widget<Gtk::Button>(builder, "button_save").signal_clicked().connect([this] {
    guarded([this] {
      hand_on();
      m_transform.save();
    });
  });
  helpers::get_widget<Gtk::Button>(builder, "button_save_as").signal_clicked().connect([this] {
    guarded([this] {
      hand_on();
      m_transform.save_prompt();
    });
  });
  wizard.signal_changed().connect([this] {
    // Before the tables are listed there is nothing to restore, and fill() restores the pairs
    // itself once they are.
    if (pairs->get_n_rows() == 0) return;
    guarded([this] { restore_pairs(); });
    // What the result page compared may no longer be what is chosen.
    if (m_transform.result_page) m_transform.result_page->invalidate();
  });
  helpers::get_widget<Gtk::Button>(builder, "button_options").signal_clicked().connect([this] {
    guarded([this] { button_options_clicked_handler(); });
  });
  switch_preview.property_active().signal_changed().connect([this] { switch_preview_activated_handler(); });
}

// Without both servers, or while a read is running, nothing starts and the state stays as it is.
// The worker touches only the two schema objects made here, and fill() reads them after it has
// finished.
void TablesPage::initialize() {
  const auto& options = m_wizard.get_options();
  auto source = m_transform.get_server_source();
  auto target = m_transform.get_server_target();
  if (!source || !target || get_busy()) return;
  auto schema_of = [&](const char* side) {
    const std::string database = get_option(options, std::string("OPTION|") + side + "|DATABASE");
    const std::string schema = get_option(options, std::string("OPTION|") + side + "|SCHEMA");
    // Where no schema is chosen the database name serves as schema: database "shop" with an empty
    // schema gives "shop" for both.
    return model::meta::MetaSchema::create_with_names(database, schema.empty() ? database : schema);
  };
  auto source_schema = schema_of("SOURCE");
  auto target_schema = schema_of("TARGET");
  begin_busy(_("Reading the tables of both sides..."));
  // The worker captures this along with the servers, so it lives at least as long as the reading.
  auto holds = m_transform.keep_connections();
  vossa::foundation::run_async<bool>(
      [source, target, source_schema, target_schema, holds] {
        source->adapter()->fill_meta_object(*source_schema, false, false);
        target->adapter()->fill_meta_object(*target_schema, false, false);
        return true;
      },
      [this, source_schema, target_schema](const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result) {
        // Comes before get(), which throws when the reading failed, so that the page does not stay
        // busy after an error.
        end_busy();
        try {
          result->get();
        } catch (const Glib::Error& error) {
          // The page stays as it was, so that the next showing lists again.
          dialogs::MessageBox::error(*this, error.what(), "");
          return;
        }
        fill(*source_schema, *target_schema);
      },
      G_PRIORITY_DEFAULT_IDLE, get_cancellable());
}

// Lists every source table with its default pair. With the source tables orders and customers and
// the target table orders, the row of orders is ticked and paired with orders, and customers is
// left unticked with an empty target. A source without tables returns early, and the page is not
// completed.
void TablesPage::fill(const model::meta::MetaSchema& source_schema, const model::meta::MetaSchema& target_schema) {
  if (source_schema.get_tables().empty()) return;
  pairs->clear();
  // Replaces all names by the single empty entry; the target tables follow from position 1 on.
  target_names->splice(0, target_names->get_n_items(), {""});
  for (const auto& table : target_schema.get_tables()) target_names->append(table->get_name());
  for (const auto& table : source_schema.get_tables()) {
    const std::string& name = table->get_name();
    bool paired = false;
    // Names pair only when they are equal to the letter, including case.
    for (const auto& other : target_schema.get_tables()) paired = paired || other->get_name() == name;
    TableRows::append(*pairs, {name, paired ? "true" : "false", paired ? name : "", "", ""});
  }
  // Must come after the rows and the target names are in place: it walks the rows and checks
  // stored targets against the names.
  restore_pairs();
  m_state = PageState::COMPLETED;
}

// Brings the rows in line with the option map. Ticks and targets are touched only if the map names
// at least one table; otherwise the default pairs of fill() stand. Key and field mappings are
// taken from the map in either case, so a mapping that was typed but not yet handed on gives way
// to the stored one.
void TablesPage::restore_pairs() {
  const auto& options = m_wizard.get_options();
  // True when some key starts with the prefix. From then on a table without such a key counts as
  // not chosen and loses its tick.
  const bool chosen = std::any_of(options.begin(), options.end(),
                                  [](const auto& entry) { return entry.first.rfind("OPTION|TABLE|", 0) == 0; });
  for (auto row : pairs->get_rows()) {
    const std::string source = TableRows::text(*row, SOURCE);
    if (chosen) {
      auto found = options.find("OPTION|TABLE|" + source);
      const bool selected = found != options.end();
      TableRows::set_flag(*row, SELECTION, selected);
      // An empty target names the table of the same name, as the engine reads it.
      std::string target = selected ? found->second : std::string();
      if (selected && target.empty()) target = source;
      // The search starts at 1 to pass over the empty entry. A stored target the server does not
      // have is shown as empty; the row keeps its tick, but hand_on() passes it over until a
      // target is picked.
      bool known = false;
      for (guint i = 1; i < target_names->get_n_items() && !known; ++i)
        known = std::string(target_names->get_string(i)) == target;
      TableRows::set_text(*row, TARGET, known ? target : "");
    }
    TableRows::set_text(*row, KEYS, get_option(options, "TABLE|" + source + "|KEYS"));
    TableRows::set_text(*row, FIELDS, get_option(options, "TABLE|" + source + "|FIELDS"));
  }
  // Reports all rows as replaced by as many, which makes the view bind its cells again and show
  // the new texts.
  pairs->notify_items_changed(0, pairs->get_n_rows(), pairs->get_n_rows());
}

void TablesPage::completion() {
  hand_on();
  // What the result page compared may no longer be what is chosen.
  if (m_transform.result_page) m_transform.result_page->invalidate();
  BasePage::completion();
}

// Writes the rows into the option map, the counterpart of restore_pairs(). A ticked row with a
// target is stored: orders going to orders_copy gives "OPTION|TABLE|orders" the value
// "orders_copy". For any other row the key is erased, so that an earlier choice does not linger.
// Keys of tables that are not listed here are left alone.
void TablesPage::hand_on() {
  auto& options = m_wizard.get_options();
  for (auto row : pairs->get_rows()) {
    const std::string key = "OPTION|TABLE|" + TableRows::text(*row, SOURCE);
    const std::string target = TableRows::text(*row, TARGET);
    if (TableRows::flag(*row, SELECTION) && !target.empty()) options[key] = target;
    else options.erase(key);
    // The engine reads the mappings as the page shows them; "Default" is none.
    for (const auto& [column, word] : {std::pair{KEYS, "KEYS"}, std::pair{FIELDS, "FIELDS"}}) {
      const std::string mapping_key = "TABLE|" + TableRows::text(*row, SOURCE) + "|" + word;
      const std::string mapping = TableRows::text(*row, column);
      // A mapping is kept only for a table that was stored just above. For an unticked row it
      // leaves the map but remains in the row, so ticking the row again before a restore brings it
      // back.
      if (!mapping.empty() && !key.empty() && options.count(key)) options[mapping_key] = mapping;
      else options.erase(mapping_key);
    }
  }
}

// Reads the columns' details of one pair off the main loop and then opens the mapping editor for
// it. `keys` chooses between the key and the field mapping. The two table objects carry only names
// until the worker fills them, and the editor reads them afterwards.
void TablesPage::do_field_mapping(const Glib::RefPtr<model::data::RowModel>& row, bool keys) {
  if (get_busy()) return;
  const auto& options = m_wizard.get_options();
  auto table_of = [&](const char* side, const std::string& name) {
    const std::string database = get_option(options, std::string("OPTION|") + side + "|DATABASE");
    const std::string schema = get_option(options, std::string("OPTION|") + side + "|SCHEMA");
    return model::meta::MetaTable::create_with_names(database, schema.empty() ? database : schema, name);
  };
  auto source_table = table_of("SOURCE", TableRows::text(*row, SOURCE));
  auto target_table = table_of("TARGET", TableRows::text(*row, TARGET));
  auto source = m_transform.get_server_source();
  auto target = m_transform.get_server_target();
  begin_busy(keys ? _("Reading the keys of both tables...") : _("Reading the fields of both tables..."));
  auto holds = m_transform.keep_connections();
  vossa::foundation::run_async<bool>(
      [source, target, source_table, target_table, holds] {
        // Thrown inside the worker, a missing connection is reported by the same handler as a
        // failed read.
        if (!source || !target) throw Glib::Error(g_quark_from_static_string("UI"), -1, _("Failed to open connection"));
        source->adapter()->fill_meta_object(*source_table, false, true);
        target->adapter()->fill_meta_object(*target_table, false, true);
        return true;
      },
      [this, row, keys, source_table,
       target_table](const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result) {
        end_busy();
        auto* editor = Gtk::make_managed<FieldMapping>();
        try {
          result->get();
          editor->initialize(*source_table, *target_table, keys);
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(*this, error.what(), "");
        }
        show_mapping(editor, row, keys);
      },
      G_PRIORITY_DEFAULT_IDLE, get_cancellable());
}

// Opens the editor in a modal window. Every change goes straight into the row, so closing the
// window needs no confirmation step; the option map gets it with the next hand_on().
Gtk::Window* TablesPage::show_mapping(FieldMapping* editor, const Glib::RefPtr<model::data::RowModel>& row, bool keys) {
  // The row, not the cell: a cell may show another row by the time the user edits.
  editor->signal_changed().connect([this, editor, row, keys] {
    TableRows::set_text(*row, keys ? KEYS : FIELDS, editor->save());
    // The captured row outlives a new listing of the tables, but is then no longer among the
    // pairs; its position is negative and no cell needs a refresh.
    const int position = pairs->index_of(*row);
    // One row replaced by itself: its cells are bound again and show the new mapping.
    if (position >= 0) pairs->notify_items_changed(static_cast<guint>(position), 1, 1);
  });
  auto* window = new Gtk::Window();
  window->set_title(Glib::ustring::compose("%1 - %2", keys ? _("Primary key mapping") : _("Fields mapping"), m_title));
  window->set_default_size(500, 300);
  window->set_modal(true);
  editor->set_margin(5);
  window->set_child(*editor);
  return helpers::present_owned(window, dynamic_cast<Gtk::Window*>(get_root()));
}

// The option is written only when the switch changes, so until then this handler leaves it as the
// map has it.
void TablesPage::switch_preview_activated_handler() {
  m_wizard.get_options()["OPTION|RESULT|PREVIEW"] = switch_preview.get_active() ? "true" : "false";
}

void TablesPage::button_options_clicked_handler() {
  helpers::present_owned(new OptionsDialog(m_transform), dynamic_cast<Gtk::Window*>(get_root()));
}

}  // namespace orvandel::interface::storages::transform
