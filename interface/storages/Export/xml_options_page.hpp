#pragma once

#include <gtkmm/builder.h>

#include "interface/storages/base_page.hpp"

typedef struct _AdwComboRow AdwComboRow;

namespace orvandel::interface::storages::export_ {

// Whether XML export writes each column as a node or as an attribute (STORAGE).
class XmlOptionsPage : public BasePage {
public:
  explicit XmlOptionsPage(Assistant& wizard);

  void completion() override;

  AdwComboRow* combo_column_format;

private:
  XmlOptionsPage(Assistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
};

}  // namespace orvandel::interface::storages::export_
