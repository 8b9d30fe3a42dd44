#pragma once

#include <string>
#include <vector>

#include <gtkmm/builder.h>

#include "interface/storages/base_page.hpp"
#include "marnel/data/table_model.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;

namespace Gtk {
class ColumnView;
class Label;
class ListItem;
class SingleSelection;
class Switch;
}  // namespace Gtk

namespace orvandel::interface::storages {

// How delimiter-separated text is written or read: separators, row prefix and suffix, the null
// text, the quote and escape pairs, when to quote, trimming and the header row. Complete from its
// first showing; each Next writes its keys into the wizard's option map.
class DsvOptionsPage : public BasePage {
public:
  // One row of the quote table.
  struct Qualifier {
    std::string quote_left;
    std::string quote_right;
    std::string escape_left;
    std::string escape_right;
  };

  explicit DsvOptionsPage(Assistant& wizard);

  // Sets the separator by the format ("csv" comma, "tsv" tab, both fixed; otherwise semicolon).
  void initialize() override;
  void completion() override;

  // The quote table's complete rows, in order.
  std::vector<Qualifier> get_qualifiers() const;
  // The rows joined as "left-right-escape left-escape right", sets joined by ";".
  static std::string join_qualifiers(const std::vector<Qualifier>& qualifiers);

  void qualifier_changed_handler();
  void button_append_clicked_handler();
  void button_delete_clicked_handler();
  void button_moveup_clicked_handler();
  void button_movedown_clicked_handler();

  AdwComboRow* combo_dsv_separator;
  AdwComboRow* combo_row_separator;
  AdwComboRow* combo_null_text;
  AdwComboRow* combo_quote_time;
  AdwEntryRow* entry_row_prefix;
  AdwEntryRow* entry_row_suffix;
  Gtk::Switch& switch_trim_spaces;
  Gtk::Switch& switch_has_header;
  Gtk::Label& label_qualifier;
  Gtk::ColumnView& mapping;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  Glib::RefPtr<orvandel::model::data::TableModel> qualifiers;

private:
  DsvOptionsPage(Assistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  void move_selected(int step);
};

}  // namespace orvandel::interface::storages
