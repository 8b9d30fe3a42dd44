/*
 * Shows an ordered list of texts in a column view over a GListStore of GtkStringObject items, with
 * a bar of buttons beneath it. Loading splits one ";"-separated text into rows, and saving joins
 * the rows again. A row's current text may sit in object data on its item instead of in the string
 * object, so reading goes through text_of. The button handlers change the store first and then
 * emit the change signal, while the loading and row-editing helpers emit nothing themselves.
 */
#include "interface/storages/Transform/text_rows_editor.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stringobject.h>

namespace orvandel::interface::storages::transform {

namespace {

// The button is managed, so the bar it is appended to keeps it alive and the returned reference is
// only good for as long as it stays there. The content is a plain libadwaita widget, which is why
// it is set through the C call.
Gtk::Button& tool_button(Gtk::Box& bar, const char* label, const char* icon, const char* tooltip) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* content = adw_button_content_new();
  adw_button_content_set_label(ADW_BUTTON_CONTENT(content), label);
  adw_button_content_set_icon_name(ADW_BUTTON_CONTENT(content), icon);
  gtk_button_set_child(button->gobj(), content);
  button->set_has_frame(false);
  button->set_tooltip_text(tooltip);
  bar.append(*button);
  return *button;
}

}  // namespace

TextRowsEditor::TextRowsEditor(std::string new_row)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5),
      view_table(*Gtk::make_managed<Gtk::ColumnView>()),
      m_store(g_list_store_new(GTK_TYPE_STRING_OBJECT)),
      m_new_row(std::move(new_row)) {
  set_vexpand(true);
  // Glib::wrap takes over the reference it is given, so an extra one is taken for it; m_store
  // keeps its own for the destructor to drop.
  m_selection = Gtk::MultiSelection::create(Glib::wrap(G_LIST_MODEL(g_object_ref(m_store))));
  view_table.set_model(m_selection);
  view_table.set_show_row_separators(true);
  view_table.set_show_column_separators(true);
  view_table.set_enable_rubberband(false);
  view_table.set_reorderable(true);
  view_table.add_css_class("data-table");
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_min_content_height(160);
  scroller->set_vexpand(true);
  scroller->set_child(view_table);
  append(*scroller);
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
  bar->add_css_class("slimbar");
  tool_button(*bar, _("Append"), "list-add-symbolic", _("Append a new item on the end"))
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &TextRowsEditor::list_append_clicked_handler));
  tool_button(*bar, _("Delete"), "edit-delete-symbolic", _("Delete selected item"))
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &TextRowsEditor::list_delete_clicked_handler));
  bar->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL));
  tool_button(*bar, _("Up"), "go-up-symbolic", _("Move selected item forward"))
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &TextRowsEditor::list_moveup_clicked_handler));
  tool_button(*bar, _("Down"), "go-down-symbolic", _("Move selected item backward"))
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &TextRowsEditor::list_movedown_clicked_handler));
  append(*bar);
}

TextRowsEditor::~TextRowsEditor() { g_object_unref(m_store); }

std::string TextRowsEditor::text_of(gpointer item) {
  // A GtkStringObject's string is fixed once made, so text typed later is stored under "TEXT" by
  // set_row_text and wins over the original.
  const auto* edited = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "TEXT"));
  const char* text = edited ? edited : gtk_string_object_get_string(GTK_STRING_OBJECT(item));
  return text ? text : "";
}

std::vector<std::string> TextRowsEditor::rows() const {
  std::vector<std::string> list;
  const guint n = g_list_model_get_n_items(G_LIST_MODEL(m_store));
  for (guint i = 0; i < n; ++i) {
    // The getter hands out a new reference, which has to be dropped once the text is copied.
    gpointer item = g_list_model_get_item(G_LIST_MODEL(m_store), i);
    list.push_back(text_of(item));
    g_object_unref(item);
  }
  return list;
}

std::string TextRowsEditor::save() const {
  std::string text;
  // A flag, not a test for empty text, decides on the separator, because the first row may itself
  // be empty: the rows "" and "a" must give ";a".
  bool first = true;
  for (const auto& row : rows()) {
    if (!first) text += ";";
    text += row;
    first = false;
  }
  return text;
}

void TextRowsEditor::clear_rows() { g_list_store_remove_all(m_store); }

void TextRowsEditor::append_row(const std::string& text) {
  GtkStringObject* item = gtk_string_object_new(text.c_str());
  g_list_store_append(m_store, item);
  g_object_unref(item);
}

void TextRowsEditor::load(const std::string& text) {
  clear_rows();
  // An empty text means no rows; without this return the loop would add one empty row.
  if (text.empty()) return;
  std::size_t start = 0;
  while (true) {
    // The part after the last ";" is added too, even when empty: "a;;b" gives "a", "" and "b", and
    // "a;" gives "a" and "".
    const auto end = text.find(';', start);
    append_row(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

int TextRowsEditor::find_row(gpointer item) const {
  guint position = 0;
  // The store compares items by pointer, not by text, so rows with equal texts are told apart.
  return item && g_list_store_find(m_store, item, &position) ? static_cast<int>(position) : -1;
}

// Removing and inserting in one splice keeps the row's place and tells the view of a single
// change. The position must be that of an existing row.
void TextRowsEditor::replace_row(guint position, const std::string& text) {
  GtkStringObject* item = gtk_string_object_new(text.c_str());
  gpointer items[] = {item};
  g_list_store_splice(m_store, position, 1, items, 1);
  g_object_unref(item);
}

void TextRowsEditor::set_row_text(gpointer item, const std::string& text) {
  // The item owns the copy and frees it when the text is set again or the item goes away. The
  // store does not notice the change, so no items-changed signal reaches the view.
  g_object_set_data_full(G_OBJECT(item), "TEXT", g_strdup(text.c_str()), g_free);
}

void TextRowsEditor::list_append_clicked_handler() {
  append_row(m_new_row);
  m_signal_changed.emit();
}

void TextRowsEditor::list_delete_clicked_handler() {
  // The signal follows the deletion, so a listener that calls save() reads the new list. It goes
  // out even when nothing was selected.
  rows_delete();
  m_signal_changed.emit();
}

void TextRowsEditor::list_moveup_clicked_handler() {
  rows_move_up();
  m_signal_changed.emit();
}

void TextRowsEditor::list_movedown_clicked_handler() {
  rows_move_down();
  m_signal_changed.emit();
}

}  // namespace orvandel::interface::storages::transform
