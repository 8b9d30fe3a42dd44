/*
 * Copies a CodeUnit into a form and, on apply, copies the form back into the same unit. The
 * constructor loads the layout, adds the two editors to it and wires the buttons; initialize must
 * follow, since without a unit apply just closes. While the code is edited, placeholders live in
 * m_ranges as pairs of text marks, with a tag that shows them in the text. get_placeholders turns
 * the marks back into offsets, which both the remove button and apply work from.
 */
#include "interface/dialogs/snippet_dialog.hpp"

#include <array>

#include <adwaita.h>
#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/stringlist.h>

#include "interface/business/server_vendors.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/plain_text_view.hpp"

namespace orvandel::interface::dialogs {

namespace {

// The kinds of statement a snippet is filed under.
constexpr std::array<const char*, 7> categories{"FLOW", "DQL", "DML", "DDL", "DCL", "TCL", "SCL"};

// An empty value selects the first entry. A value missing from the list selects nothing, and
// selected_entry then hands back the unit's own value: a database "Other" that is not listed shows
// as no selection and is still "Other" after apply.
void select_entry(GtkWidget* combo, const Glib::RefPtr<Gtk::StringList>& list, const std::string& value) {
  adw_combo_row_set_selected(ADW_COMBO_ROW(combo), 0);
  if (value.empty()) return;
  guint position = GTK_INVALID_LIST_POSITION;
  for (guint i = 0; i < list->get_n_items(); ++i)
    if (list->get_string(i).raw() == value) {
      position = i;
      break;
    }
  adw_combo_row_set_selected(ADW_COMBO_ROW(combo), position);
}

// The selected entry's text, or `current` when no entry is selected.
std::string selected_entry(GtkWidget* combo, const Glib::RefPtr<Gtk::StringList>& list, const std::string& current) {
  const guint position = adw_combo_row_get_selected(ADW_COMBO_ROW(combo));
  // The range check comes before get_string, so a position past the end also falls back to
  // `current`.
  if (position == GTK_INVALID_LIST_POSITION || position >= list->get_n_items()) return current;
  return list->get_string(position);
}

}  // namespace

SnippetDialog::SnippetDialog() : SnippetDialog(helpers::create_builder("/app/gtk/Dialogs/snippet.ui")) {}

// Takes the builder as a parameter so that it stays alive while the initializers and the body
// fetch widgets from it. Both editors are managed: the boxes they are appended to own them, and
// the members are plain references.
SnippetDialog::SnippetDialog(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelSnippetDialog"),
      editor_code(*Gtk::make_managed<editor::CodeView>()),
      editor_desc(*Gtk::make_managed<widgets::PlainTextView>()),
      m_entry_trigger(GTK_WIDGET(helpers::get_widget<Gtk::Widget>(builder, "entry_trigger").gobj())),
      m_combo_database(GTK_WIDGET(helpers::get_widget<Gtk::Widget>(builder, "combo_database").gobj())),
      m_combo_category(GTK_WIDGET(helpers::get_widget<Gtk::Widget>(builder, "combo_category").gobj())) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_default_size(500, 600);
  set_modal(true);
  editor_desc.set_hexpand(true);
  helpers::get_widget<Gtk::Box>(builder, "box_desc").append(editor_desc);
  editor_code.set_hexpand(true);
  editor_code.set_vexpand(true);
  helpers::get_widget<Gtk::Box>(builder, "box_code").append(editor_code);

  m_databases = Gtk::StringList::create({"General", std::string(business::ServerVendors::ARRAY_SUPPORT[0])});
  m_categories = Gtk::StringList::create({});
  for (const char* category : categories) m_categories->append(category);
  adw_combo_row_set_model(ADW_COMBO_ROW(m_combo_database), G_LIST_MODEL(m_databases->gobj()));
  adw_combo_row_set_model(ADW_COMBO_ROW(m_combo_category), G_LIST_MODEL(m_categories->gobj()));

  // Without a setting service the editor is left uninitialized and the dialog still opens.
  if (auto setting = helpers::ServiceHelper::setting()) editor_code.initialize(setting, nullptr, true);
  editor_code.set_show_line_numbers(false);
  editor_code.set_overview_visible(false);
  // The tag belongs to the buffer's tag table; this pointer is borrowed and is valid as long as
  // the table is.
  m_placeholder_tag =
      gtk_text_buffer_create_tag(GTK_TEXT_BUFFER(editor_code.buffer), "placeholder", "foreground", "rgb(28,118,228)",
                                 "background", "rgba(135,135,135,0.085)", "underline", PANGO_UNDERLINE_SINGLE, nullptr);

  helpers::get_widget<Gtk::Button>(builder, "button_append")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &SnippetDialog::button_append_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_remove")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &SnippetDialog::button_remove_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_apply")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &SnippetDialog::button_apply_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_cancel")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &SnippetDialog::button_cancel_clicked_handler));
}

// The editor and its buffer may already be gone when the dialog is: the marks go with the buffer.
SnippetDialog::~SnippetDialog() { m_ranges.clear(); }

void SnippetDialog::initialize(const Glib::RefPtr<intellisense::CodeUnit>& code_unit) {
  g_return_if_fail(code_unit);
  m_code_unit = code_unit;
  gtk_editable_set_text(GTK_EDITABLE(m_entry_trigger), code_unit->get_trigger().c_str());
  select_entry(m_combo_database, m_databases, code_unit->get_database());
  select_entry(m_combo_category, m_categories, code_unit->get_category());
  editor_desc.set_text(code_unit->get_description());
  // The order matters: the old marks refer to the old text and go first, then the new text goes
  // in, and the placeholders come last because their offsets count characters of that new text.
  clear_placeholders();
  editor_code.set_text(code_unit->get_text());
  for (const auto& unit : code_unit->get_placeholders()) add_placeholder(unit.start, unit.end);
}

// Offsets count characters, not bytes, as GtkTextBuffer does. The tag shows the range and the two
// marks remember it.
void SnippetDialog::add_placeholder(int start, int end) {
  auto* buffer = GTK_TEXT_BUFFER(editor_code.buffer);
  GtkTextIter from, to;
  gtk_text_buffer_get_iter_at_offset(buffer, &from, start);
  gtk_text_buffer_get_iter_at_offset(buffer, &to, end);
  gtk_text_buffer_apply_tag(buffer, m_placeholder_tag, &from, &to);
  // The third argument is left gravity: false for the start, true for the end. With a placeholder
  // at 7 to 11, three characters typed at 7 move it to 10 to 14, one typed at 11 leaves it alone,
  // and one typed at 9 stretches it to 7 to 12.
  m_ranges.push_back({gtk_text_buffer_create_mark(buffer, nullptr, &from, false),
                      gtk_text_buffer_create_mark(buffer, nullptr, &to, true)});
}

// Marks are owned by the buffer, so they are deleted there, and the pointers are dropped in the
// same call to leave none dangling.
void SnippetDialog::clear_placeholders() {
  auto* buffer = GTK_TEXT_BUFFER(editor_code.buffer);
  for (const auto& range : m_ranges) {
    gtk_text_buffer_delete_mark(buffer, range.start);
    gtk_text_buffer_delete_mark(buffer, range.end);
  }
  m_ranges.clear();
}

// Gives one unit for each range, in the order of m_ranges, including ranges that have become
// empty.
std::vector<intellisense::CodeUnit::TextUnit> SnippetDialog::get_placeholders() const {
  auto* buffer = GTK_TEXT_BUFFER(editor_code.buffer);
  std::vector<intellisense::CodeUnit::TextUnit> units;
  for (const auto& range : m_ranges) {
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_mark(buffer, &start, range.start);
    gtk_text_buffer_get_iter_at_mark(buffer, &end, range.end);
    units.push_back({gtk_text_iter_get_offset(&start), gtk_text_iter_get_offset(&end)});
  }
  return units;
}

void SnippetDialog::button_append_clicked_handler() {
  GtkTextIter start, end;
  if (!gtk_text_buffer_get_selection_bounds(GTK_TEXT_BUFFER(editor_code.buffer), &start, &end)) return;
  add_placeholder(gtk_text_iter_get_offset(&start), gtk_text_iter_get_offset(&end));
}

void SnippetDialog::button_remove_clicked_handler() {
  auto* buffer = GTK_TEXT_BUFFER(editor_code.buffer);
  GtkTextIter start, end;
  if (!gtk_text_buffer_get_selection_bounds(buffer, &start, &end)) return;
  const int from = gtk_text_iter_get_offset(&start);
  const int to = gtk_text_iter_get_offset(&end);
  const auto units = get_placeholders();
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Both ends must equal the selection: 7 to 10 does not match a placeholder at 7 to 11.
    if (units[i].start != from || units[i].end != to) continue;
    // Index i is good for both lists because get_placeholders keeps the order of m_ranges. The
    // loop has to stop after the erase, which shifts the later ranges down by one.
    gtk_text_buffer_delete_mark(buffer, m_ranges[i].start);
    gtk_text_buffer_delete_mark(buffer, m_ranges[i].end);
    m_ranges.erase(m_ranges.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  gtk_text_buffer_remove_tag(buffer, m_placeholder_tag, &start, &end);
}

void SnippetDialog::button_apply_clicked_handler() {
  if (m_code_unit) {
    m_code_unit->set_trigger(gtk_editable_get_text(GTK_EDITABLE(m_entry_trigger)));
    m_code_unit->set_database(selected_entry(m_combo_database, m_databases, m_code_unit->get_database()));
    m_code_unit->set_category(selected_entry(m_combo_category, m_categories, m_code_unit->get_category()));
    m_code_unit->set_description(editor_desc.get_text());
    m_code_unit->set_text(editor_code.get_text());
    // Ranges whose text was deleted entirely have nothing left to mark.
    auto& placeholders = m_code_unit->get_placeholders();
    placeholders.clear();
    // The test is "greater", not "different": after a range at 5 to 8 is deleted, both marks sit
    // at 5, and typing two characters there pushes the start to 7 while the end stays at 5.
    for (const auto& unit : get_placeholders())
      if (unit.end > unit.start) placeholders.push_back(unit);
  }
  close();
}

void SnippetDialog::button_cancel_clicked_handler() { close(); }

}  // namespace orvandel::interface::dialogs
