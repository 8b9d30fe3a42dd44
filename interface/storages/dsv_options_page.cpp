/*
 * Collects the settings for delimited text and writes them to the wizard's option map.
 * initialize() picks the starting separator from the FORMAT option, so that must be in the map
 * before the page is shown, and marks the page complete at once. The toolbar handlers edit a
 * four-column table of quote sets through its single selection. completion() turns combo indexes,
 * entries and switches into option strings, and writes the first complete quote set out key by key
 * as well.
 */
#include "interface/storages/dsv_options_page.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/label.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/switch.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/assistant.hpp"
#include "interface/widgets/list_cells.hpp"
#include "interface/widgets/table_rows.hpp"

namespace orvandel::interface::storages {

using widgets::ListCells;
using widgets::TableRows;

namespace {

// The selected index of the combo row picks the text here, so a changed order changes what an
// existing choice writes.
constexpr const char* separators[] = {",", "\t", ";", "|"};
constexpr const char* row_separators[] = {"\r\n", "\r", "\n"};
constexpr const char* null_texts[] = {"", "undefined", "\\N", "NULL"};
// The word NULL unquoted: what the client reads as NULL with no escape character, so that a file it
// loads keeps its NULLs and its backslashes (the README's LOAD DATA line).
constexpr guint null_word = 3;

// An index outside the array, such as GTK_INVALID_LIST_POSITION when nothing is selected, falls
// back to the first entry: for the column separators that is the comma.
template <std::size_t N> std::string choice(const char* const (&values)[N], guint selected) {
  return values[selected < N ? selected : 0];
}

std::string entry_text(AdwEntryRow* entry) { return gtk_editable_get_text(GTK_EDITABLE(entry)); }

}  // namespace

DsvOptionsPage::DsvOptionsPage(Assistant& wizard)
    : DsvOptionsPage(wizard, helpers::create_builder("/app/gtk/Storages/option_dsv.ui")) {}

DsvOptionsPage::DsvOptionsPage(Assistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      combo_dsv_separator(helpers::get_c_widget<AdwComboRow>(builder, "combo_dsv_separator")),
      combo_row_separator(helpers::get_c_widget<AdwComboRow>(builder, "combo_row_separator")),
      combo_null_text(helpers::get_c_widget<AdwComboRow>(builder, "combo_null_text")),
      combo_quote_time(helpers::get_c_widget<AdwComboRow>(builder, "combo_quote_time")),
      entry_row_prefix(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_prefix")),
      entry_row_suffix(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_suffix")),
      switch_trim_spaces(helpers::get_widget<Gtk::Switch>(builder, "switch_trim_spaces")),
      switch_has_header(helpers::get_widget<Gtk::Switch>(builder, "switch_has_header")),
      label_qualifier(helpers::get_widget<Gtk::Label>(builder, "label_qualifier")),
      mapping(helpers::get_widget<Gtk::ColumnView>(builder, "mapping")) {
  m_title = _("Format(DSV) options");
  set_spacing(5);
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));

  // The column order matters: get_qualifiers() reads cells 0 to 3 by number, and the loop below
  // binds the view's columns in the same order.
  qualifiers = TableRows::create({"quote_left", "quote_right", "escape_left", "escape_right"});
  TableRows::append(*qualifiers, {"\"", "\"", "\"\"", "\"\""});
  TableRows::append(*qualifiers, {"'", "'", "''", "''"});
  selection = Gtk::SingleSelection::create(qualifiers);
  // Without autoselect the table can have no selected row, which the toolbar handlers check for: a
  // new row then goes to the top, and delete and move do nothing.
  selection->set_autoselect(false);
  selection->set_can_unselect(true);
  mapping.set_model(selection);
  const char* columns[] = {"column_quote_left", "column_quote_right", "column_escape_left", "column_escape_right"};
  for (std::size_t i = 0; i < 4; ++i)
    helpers::get_object<Gtk::ColumnViewColumn>(builder, columns[i])
        ->set_factory(ListCells::text(i, [](model::data::RowModel& row, std::size_t at, const std::string& text) {
          TableRows::set_text(row, at, TableRows::strip(text));
        }));

  for (auto* entry : {entry_row_prefix, entry_row_suffix})
    connect_swapped(
        entry, "changed", [](DsvOptionsPage* self) { self->qualifier_changed_handler(); }, this);
  helpers::get_widget<Gtk::Button>(builder, "button_append")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &DsvOptionsPage::button_append_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_delete")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &DsvOptionsPage::button_delete_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_moveup")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &DsvOptionsPage::button_moveup_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_movedown")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &DsvOptionsPage::button_movedown_clicked_handler));
}

// The wizard calls this while the page is ORIGINAL, so going Back and Next again keeps the user's
// choices.
void DsvOptionsPage::initialize() {
  const std::string format = vossa::contracts::data::get_option(m_wizard.get_options(), "FORMAT");
  const bool fixed = format == "csv" || format == "tsv";
  // csv gives index 0, the comma, and tsv index 1, the tab, both locked by the next line; another
  // format starts at 2, the semicolon, and leaves the choice open.
  adw_combo_row_set_selected(combo_dsv_separator, format == "csv" ? 0 : format == "tsv" ? 1 : 2);
  gtk_widget_set_sensitive(GTK_WIDGET(combo_dsv_separator), !fixed);
  adw_combo_row_set_selected(combo_null_text, null_word);
  adw_combo_row_set_selected(combo_quote_time, 0);
  adw_combo_row_set_selected(combo_row_separator, 0);
  // The entries' signal fires on an edit, so the preview needs this first fill.
  qualifier_changed_handler();
  m_state = PageState::COMPLETED;
}

void DsvOptionsPage::qualifier_changed_handler() {
  label_qualifier.set_text(Glib::ustring::compose(_("Row preview: [%1] --- [%2]"), entry_text(entry_row_prefix),
                                                  entry_text(entry_row_suffix)));
}

std::vector<DsvOptionsPage::Qualifier> DsvOptionsPage::get_qualifiers() const {
  std::vector<Qualifier> complete;
  for (auto row : qualifiers->get_rows()) {
    Qualifier item{TableRows::text(*row, 0), TableRows::text(*row, 1), TableRows::text(*row, 2),
                   TableRows::text(*row, 3)};
    // A row with an empty cell, such as one just appended, is left out, so half-typed sets never
    // reach the options.
    if (item.quote_left.empty() || item.quote_right.empty() || item.escape_left.empty() || item.escape_right.empty())
      continue;
    complete.push_back(std::move(item));
  }
  return complete;
}

// The two starting rows give "-"-""-"";'-'-''-'' as the result. An item contains its dashes even
// when its parts are empty, so an empty string reliably means that nothing was joined yet.
std::string DsvOptionsPage::join_qualifiers(const std::vector<Qualifier>& qualifiers) {
  std::string joined;
  for (const auto& item : qualifiers) {
    if (!joined.empty()) joined += ";";
    joined += item.quote_left + "-" + item.quote_right + "-" + item.escape_left + "-" + item.escape_right;
  }
  return joined;
}

void DsvOptionsPage::completion() {
  auto& options = m_wizard.get_options();
  options["DELIMITER_COLUMN"] = choice(separators, adw_combo_row_get_selected(combo_dsv_separator));
  options["DELIMITER_ROWNEW"] = choice(row_separators, adw_combo_row_get_selected(combo_row_separator));
  options["NULL_VALUE"] = choice(null_texts, adw_combo_row_get_selected(combo_null_text));
  options["ROW_PREFIX"] = TableRows::strip(entry_text(entry_row_prefix));
  options["ROW_SUFFIX"] = TableRows::strip(entry_text(entry_row_suffix));
  options["HAS_HEADER"] = switch_has_header.get_active() ? "true" : "false";
  options["TRIMSPACES"] = switch_trim_spaces.get_active() ? "true" : "false";
  options["QUOTATION_TIME"] = adw_combo_row_get_selected(combo_quote_time) == 1 ? "always" : "ifneed";
  const auto complete = get_qualifiers();
  options["QUOTATION_LIST"] = join_qualifiers(complete);
  // The joined list cannot carry a quote holding "-" or ";": the set in use also goes whole.
  const Qualifier first = complete.empty() ? Qualifier{} : complete.front();
  // With no complete row all four are written as empty text, which replaces the values of an
  // earlier pass. Moving the apostrophe row to the top makes it the set written here.
  options["QUOTE_LEFT"] = first.quote_left;
  options["QUOTE_RIGHT"] = first.quote_right;
  options["ESCAPE_LEFT"] = first.escape_left;
  options["ESCAPE_RIGHT"] = first.escape_right;
}

// The new row goes below the selected one. With two rows and index 1 selected, the position is 2,
// past the last row, so the row is appended.
void DsvOptionsPage::button_append_clicked_handler() {
  const guint selected = selection->get_selected();
  const guint at = selected == GTK_INVALID_LIST_POSITION ? 0 : selected + 1;
  auto row = qualifiers->new_row();
  for (std::size_t i = 0; i < 4; ++i) TableRows::set_text(*row, i, "");
  if (at < qualifiers->get_n_rows()) qualifiers->insert(row, static_cast<int>(at));
  else qualifiers->append(row);
  selection->set_selected(at);
}

void DsvOptionsPage::button_delete_clicked_handler() {
  const guint selected = selection->get_selected();
  if (selected == GTK_INVALID_LIST_POSITION || selected >= qualifiers->get_n_rows()) return;
  qualifiers->remove(selected);
}

void DsvOptionsPage::button_moveup_clicked_handler() { move_selected(-1); }

void DsvOptionsPage::button_movedown_clicked_handler() { move_selected(1); }

void DsvOptionsPage::move_selected(int step) {
  const guint selected = selection->get_selected();
  if (selected == GTK_INVALID_LIST_POSITION) return;
  // Signed arithmetic lets row 0 moved up give -1, which the range check rejects, instead of
  // wrapping to a large unsigned index.
  const long to = static_cast<long>(selected) + step;
  if (to < 0 || to >= static_cast<long>(qualifiers->get_n_rows())) return;
  auto row = qualifiers->get_row(selected);
  qualifiers->remove(selected);
  // The target needs no correction for the removed row: A B C with A taken out is B C, and
  // inserting at 1 gives B A C.
  qualifiers->insert(row, static_cast<int>(to));
  // The selection stays where it was, as the toolbar's other buttons expect.
  selection->set_selected(selected);
}

}  // namespace orvandel::interface::storages
