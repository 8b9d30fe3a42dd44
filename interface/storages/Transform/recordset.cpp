/*
 * Builds a two-column list, a row number beside an entry, and a separate window with a condition
 * builder. Text typed into an entry goes through its changed signal to
 * expression_entry_changed_handler(), which stores it in the row and emits m_signal_changed. The
 * icon path joins that same route: expr_icon_pressed_handler() remembers the entry in m_target,
 * and closing the window writes the built condition into it. Cells are recycled, so each entry
 * carries a record of the row it currently shows. initialize() has to run before the builder can
 * yield a condition.
 */
#include "interface/storages/Transform/recordset.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/window.h>

#include "interface/builder/candidates.hpp"
#include "interface/builder/where_view.hpp"
#include "marnel/meta/meta_table.hpp"

namespace orvandel::interface::storages::transform {

namespace {

// Ties a recycled entry to the row it shows now, with the changed connection to cut when that row
// leaves it.
struct EntryBinding {
  gpointer row = nullptr;
  sigc::connection connection;
};

// The record is created on first use and stored on the GObject itself, whose destroy callback
// deletes it, so it lives exactly as long as the entry's data and needs no cleanup here.
EntryBinding& binding_of(Gtk::Entry& entry) {
  auto* binding = static_cast<EntryBinding*>(g_object_get_data(G_OBJECT(entry.gobj()), "LISTITEM"));
  if (!binding) {
    binding = new EntryBinding;
    g_object_set_data_full(G_OBJECT(entry.gobj()), "LISTITEM", binding,
                           [](gpointer data) { delete static_cast<EntryBinding*>(data); });
  }
  return *binding;
}

}  // namespace

Recordset::Recordset()
    : TextRowsEditor(""), m_window(std::make_unique<Gtk::Window>()), m_where(Gtk::make_managed<builder::WhereView>()) {
  auto number = Gtk::SignalListItemFactory::create();
  number->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    label->set_width_chars(30);
    item->set_child(*label);
  });
  // The number is the position at bind time and counts from zero, so the first row reads "#0".
  number->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child()))
      label->set_text("#" + std::to_string(item->get_position()));
  });
  auto number_column = Gtk::ColumnViewColumn::create("", number);
  number_column->set_fixed_width(50);
  number_column->set_resizable(false);
  view_table.append_column(number_column);

  auto condition = Gtk::SignalListItemFactory::create();
  condition->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_valign(Gtk::Align::CENTER);
    entry->set_hexpand(true);
    entry->add_css_class("success");
    entry->set_placeholder_text(_("Where expression, example: \"id\" >= 100 AND \"id\" < 1000"));
    entry->set_icon_from_icon_name("mail-attachment-symbolic", Gtk::Entry::IconPosition::SECONDARY);
    entry->set_icon_tooltip_text(_("Click to enlarge editor..."), Gtk::Entry::IconPosition::SECONDARY);
    entry->signal_icon_press().connect([this, entry](Gtk::Entry::IconPosition position) {
      if (position == Gtk::Entry::IconPosition::SECONDARY) expr_icon_pressed_handler(*entry);
    });
    item->set_child(*entry);
  });
  // The text is set before the changed signal is connected. The other way round, merely showing a
  // row would look like an edit and emit m_signal_changed.
  condition->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* entry = dynamic_cast<Gtk::Entry*>(item->get_child());
    if (!entry) return;
    gpointer row = item->get_item()->gobj();
    auto& binding = binding_of(*entry);
    binding.row = row;
    entry->set_text(text_of(row));
    // The row is looked up in the binding when the signal fires, not captured, because the entry
    // may serve another row later.
    binding.connection = entry->signal_changed().connect(
        [this, entry] { expression_entry_changed_handler(binding_of(*entry).row, entry->get_text()); });
  });
  // Without this cut, the next bind would add a second handler to the entry, and filling it with
  // another row's text would run the old one.
  condition->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* entry = dynamic_cast<Gtk::Entry*>(item->get_child())) binding_of(*entry).connection.disconnect();
  });
  auto condition_column = Gtk::ColumnViewColumn::create(_("Recordset"), condition);
  condition_column->set_resizable(true);
  condition_column->set_expand(true);
  view_table.append_column(condition_column);

  m_window->set_title(_("Expression"));
  m_window->set_default_size(480, 330);
  m_window->set_modal(true);
  m_window->set_child(*m_where);
  // Connected ahead of the default handler (false), so that returning true from
  // expression_close_handler() keeps GTK from closing the window itself.
  m_window->signal_close_request().connect(sigc::mem_fun(*this, &Recordset::expression_close_handler), false);
}

Recordset::~Recordset() { m_window->destroy(); }

// With a null connection or table this logs a critical message and returns, leaving m_table as it
// was.
void Recordset::initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection,
                           const std::shared_ptr<model::meta::MetaTable>& table) {
  g_return_if_fail(connection != nullptr);
  g_return_if_fail(table != nullptr);
  m_table = table;
  m_where->initialize(connection, false);
  builder::EntityAlias entity;
  entity.text = table->get_schema() + "." + table->get_name();
  entity.schema = table->get_schema();
  entity.table = table->get_name();
  m_where->get_candidates().load_columns_with_alias({entity}, false);
}

// A row that is no longer in the list is ignored, and no change is announced for it.
void Recordset::expression_entry_changed_handler(gpointer row, const std::string& text) {
  if (find_row(row) < 0) return;
  set_row_text(row, text);
  m_signal_changed.emit();
}

// The list's own window becomes the parent, so the modal builder stays above it.
void Recordset::expr_icon_pressed_handler(Gtk::Entry& entry) {
  m_target = &entry;
  if (auto* root = dynamic_cast<Gtk::Window*>(get_root())) m_window->set_transient_for(*root);
  m_window->present();
}

bool Recordset::expression_close_handler() {
  if (m_target) {
    // A builder that was never prepared for a table has built nothing.
    std::string text = m_table ? m_where->expression() : std::string();
    // The builder lays a condition out on lines of its own; a row holds it on one.
    const auto first = text.find_first_not_of(" \n");
    // Leading spaces and line breaks are cut: "\n  id > 5" becomes "id > 5", and text made of
    // nothing else becomes empty.
    text = first == std::string::npos ? std::string() : text.substr(first);
    // Replaces whatever the entry held. The entry's changed signal then carries the text to the
    // row, so the row is not written here.
    m_target->set_text(text);
    m_target = nullptr;
  }
  m_window->set_visible(false);
  // True stops the default close, so the hidden window and its builder can be presented again.
  return true;
}

}  // namespace orvandel::interface::storages::transform
