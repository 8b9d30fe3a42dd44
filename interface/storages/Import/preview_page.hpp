#pragma once

#include <gtkmm/builder.h>

#include "interface/storages/base_page.hpp"

typedef struct _AdwComboRow AdwComboRow;

namespace Gtk {
class ColumnView;
class SingleSelection;
}  // namespace Gtk

namespace orvandel::interface::storages::import {

class ImportAssistant;

// The first rows of the file as the importer reads them; their columns are the import's source
// columns. Loaded once, when the page is first shown; the row limit loads again.
class PreviewPage : public BasePage {
public:
  explicit PreviewPage(ImportAssistant& wizard);

  void initialize() override;
  void combo_record_limit_changed_handler();
  // The rows the selected limit loads; 0 for all.
  int get_limit() const;

  Gtk::ColumnView& datagrid;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  AdwComboRow* combo_record_limit;

private:
  PreviewPage(ImportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  void load();

  ImportAssistant& m_import;
};

}  // namespace orvandel::interface::storages::import
