#pragma once

#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/builder.h>

#include "interface/helpers/foreign_widget.hpp"
#include "interface/intellisense/code_unit.hpp"

namespace Gtk {
class StringList;
class TextMark;
class TextTag;
}  // namespace Gtk

namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::widgets {
class PlainTextView;
}

namespace orvandel::interface::dialogs {

// Edits one snippet: its trigger, database, category, description, code and the placeholders in
// the code. Everything is edited on the dialog's own copy: Save writes it all back, placeholders
// at their offsets in the code as saved (they move with the text typed around them); Cancel keeps
// nothing.
//
// Use: create, initialize with the snippet, set the title, set_transient_for, present.
class SnippetDialog : public helpers::AdwWindowBase {
public:
  SnippetDialog();
  ~SnippetDialog() override;

  void initialize(const Glib::RefPtr<intellisense::CodeUnit>& code_unit);

  // The offsets of the placeholders as they stand in the code now.
  std::vector<intellisense::CodeUnit::TextUnit> get_placeholders() const;

  editor::CodeView& editor_code;
  widgets::PlainTextView& editor_desc;

private:
  explicit SnippetDialog(const Glib::RefPtr<Gtk::Builder>& builder);
  void add_placeholder(int start, int end);
  void clear_placeholders();
  void button_append_clicked_handler();
  void button_remove_clicked_handler();
  void button_apply_clicked_handler();
  void button_cancel_clicked_handler();

  // A placeholder follows its text: the start mark stays right of text typed at it, the end mark left.
  struct Range {
    GtkTextMark* start;
    GtkTextMark* end;
  };

  GtkWidget* m_entry_trigger;
  GtkWidget* m_combo_database;
  GtkWidget* m_combo_category;
  Glib::RefPtr<Gtk::StringList> m_databases;
  Glib::RefPtr<Gtk::StringList> m_categories;
  GtkTextTag* m_placeholder_tag;
  std::vector<Range> m_ranges;
  Glib::RefPtr<intellisense::CodeUnit> m_code_unit;
};

}  // namespace orvandel::interface::dialogs
