/*
 * Edits a list of field pairs in two columns, a dropdown for the source side and an editable combo
 * box for the target side. Each row is stored as one text, which the cells split when they are
 * bound and join again when the user changes them. initialize() fills the name lists both columns
 * offer and proposes the first pairs. Edits reach the two handlers at the end, which rewrite the
 * row and then emit the changed signal.
 */
#include "interface/storages/Transform/field_mapping.hpp"

#include <algorithm>

#include <glibmm/i18n.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>

#include "interface/helpers/data_helper.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"

namespace orvandel::interface::storages::transform {

namespace {

// The text before and after the first "="; `has_target` is false when there is none.
void split_pair(const std::string& text, std::string& source, std::string& target, bool& has_target) {
  // Only the first "=" separates: "a=x=y" gives "a" and "x=y". Without one, the whole text becomes
  // the source, since substr() up to npos takes everything, and the target is empty.
  const auto at = text.find('=');
  has_target = at != std::string::npos;
  source = text.substr(0, at);
  target = has_target ? text.substr(at + 1) : std::string();
}

// A cell keeps the row it shows and its handler's connection, cut when the cell is unbound.
struct CellBinding {
  gpointer row = nullptr;
  sigc::connection connection;
};

// The binding is made on first use and belongs to the widget, which deletes it when it is
// destroyed. A cell that is reused for another row therefore keeps the same binding object, and
// the returned reference must not outlive the widget.
CellBinding& binding_of(Gtk::Widget& widget) {
  auto* binding = static_cast<CellBinding*>(g_object_get_data(G_OBJECT(widget.gobj()), "LISTITEM"));
  if (!binding) {
    binding = new CellBinding;
    g_object_set_data_full(G_OBJECT(widget.gobj()), "LISTITEM", binding,
                           [](gpointer data) { delete static_cast<CellBinding*>(data); });
  }
  return *binding;
}

}  // namespace

FieldMapping::FieldMapping() : TextRowsEditor("name=value"), source_names(Gtk::StringList::create({})) {
  auto source = Gtk::SignalListItemFactory::create();
  source->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* drop = Gtk::make_managed<Gtk::DropDown>(source_names, Glib::RefPtr<Gtk::Expression<Glib::ustring>>{});
    drop->set_valign(Gtk::Align::CENTER);
    item->set_child(*drop);
  });
  source->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* drop = dynamic_cast<Gtk::DropDown*>(item->get_child());
    if (!drop) return;
    gpointer row = item->get_item()->gobj();
    auto& binding = binding_of(*drop);
    binding.row = row;
    std::string from, to;
    bool paired = false;
    split_pair(text_of(row), from, to, paired);
    const int found = paired ? helpers::DataHelper::find_string_list(source_names, from, false) : 0;
    if (found >= 0) drop->set_selected(static_cast<guint>(found));
    // Connected only after set_selected(), so that showing a row does not count as a choice. Cells
    // are reused; without the disconnect at unbind, each bind would add one more handler to the
    // same widget.
    binding.connection = drop->property_selected().signal_changed().connect([this, drop] {
      const guint chosen = drop->get_selected();
      // An empty list has no selection, which GTK reports as the largest guint; the range check
      // drops it.
      if (chosen < source_names->get_n_items())
        source_activated_handler(binding_of(*drop).row, source_names->get_string(chosen));
    });
  });
  source->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* child = item->get_child()) binding_of(*child).connection.disconnect();
  });
  auto source_column = Gtk::ColumnViewColumn::create(_("Source"), source);
  source_column->set_resizable(true);
  source_column->set_expand(true);
  view_table.append_column(source_column);

  auto target = Gtk::SignalListItemFactory::create();
  target->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* combo = Gtk::make_managed<Gtk::ComboBoxText>(true);
    combo->set_valign(Gtk::Align::CENTER);
    item->set_child(*combo);
  });
  target->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* combo = dynamic_cast<Gtk::ComboBoxText*>(item->get_child());
    if (!combo) return;
    gpointer row = item->get_item()->gobj();
    auto& binding = binding_of(*combo);
    binding.row = row;
    // Unlike the source names, which all dropdowns share as one live list model, the target names
    // are a plain vector copied in here. A change of target_names shows only in cells bound after
    // it.
    combo->remove_all();
    for (const auto& name : target_names) combo->append(name, name);
    std::string from, to;
    bool paired = false;
    split_pair(text_of(row), from, to, paired);
    auto* entry = combo->get_entry();
    if (!entry) return;
    entry->set_text(to);
    // A typed name counts as much as a listed one: the target table is made with these names.
    binding.connection = entry->signal_changed().connect(
        [this, combo, entry] { target_field_changed_handler(binding_of(*combo).row, entry->get_text()); });
  });
  target->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* child = item->get_child()) binding_of(*child).connection.disconnect();
  });
  auto target_column = Gtk::ColumnViewColumn::create(_("Target"), target);
  target_column->set_resizable(true);
  target_column->set_expand(true);
  view_table.append_column(target_column);
}

void FieldMapping::initialize(const model::meta::MetaTable& table_source, const model::meta::MetaTable& table_target,
                              bool keys_only) {
  // A row may be keyed on any unique key; the primary key is what is proposed.
  auto unique = [](const model::meta::MetaTable& table, const model::meta::MetaColumn& column) {
    // A column of a composite unique index counts as well: with a unique index over (a, b), both a
    // and b are offered, though neither is unique alone.
    if (column.get_is_primary_key()) return true;
    for (const auto& index : table.get_indexes()) {
      const auto& columns = index->get_columns();
      if (index->get_kind() == "UNIQUE" &&
          std::find(columns.begin(), columns.end(), column.get_name()) != columns.end())
        return true;
    }
    return false;
  };
  std::vector<Glib::ustring> sources;
  std::vector<std::string> proposed;
  for (const auto& column : table_source.get_columns()) {
    if (keys_only && !unique(table_source, *column)) continue;
    sources.push_back(column->get_name());
    if (!keys_only || column->get_is_primary_key()) proposed.push_back(column->get_name());
  }
  source_names->splice(0, source_names->get_n_items(), sources);
  target_names.clear();
  for (const auto& column : table_target.get_columns())
    if (!keys_only || unique(table_target, *column)) target_names.push_back(column->get_name());
  // Names are compared exactly, upper and lower case included. Source fields id and name against
  // target fields id and title give the single row "id=id"; name gets no row but can still be
  // picked by hand.
  for (const auto& name : proposed)
    for (const auto& column : table_target.get_columns())
      if (column->get_name() == name) {
        append_row(name + "=" + name);
        break;
      }
}

void FieldMapping::source_activated_handler(gpointer row, const std::string& field) {
  const int position = find_row(row);
  if (position < 0) return;
  std::string from, to;
  bool paired = false;
  split_pair(text_of(row), from, to, paired);
  // A cell bound to a row shows that row's field: only a new choice changes the row.
  if (paired && from == field) return;
  // The target side is overwritten too: choosing b in the row "a=x" makes it "b=b", and the name x
  // is lost.
  replace_row(static_cast<guint>(position), field + "=" + field);
  m_signal_changed.emit();
}

void FieldMapping::target_field_changed_handler(gpointer row, const std::string& field) {
  if (find_row(row) < 0) return;
  std::string from, to;
  bool paired = false;
  split_pair(text_of(row), from, to, paired);
  // Only the target side changes: typing y into "a=x" gives "a=y". This runs for each edit of the
  // entry, so listeners see the intermediate names too, and an emptied entry leaves "a=".
  set_row_text(row, from + "=" + field);
  m_signal_changed.emit();
}

}  // namespace orvandel::interface::storages::transform
