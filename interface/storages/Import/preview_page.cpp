#include "interface/storages/Import/preview_page.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/singleselection.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Import/import_assistant.hpp"
#include "interface/widgets/list_cells.hpp"
#include "marnel/data/table_model.hpp"
#include "vossa/supports/data/extractors/stream_extractor.hpp"

namespace orvandel::interface::storages::import {

using widgets::ListCells;

namespace {

constexpr int limits[] = {200, 500, 1000, 5000, 0};

}  // namespace

PreviewPage::PreviewPage(ImportAssistant& wizard)
    : PreviewPage(wizard, helpers::create_builder("/app/gtk/Storages/Import/preview.ui")) {}

PreviewPage::PreviewPage(ImportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      datagrid(helpers::get_widget<Gtk::ColumnView>(builder, "datagrid")),
      combo_record_limit(helpers::get_c_widget<AdwComboRow>(builder, "combo_record_limit")),
      m_import(wizard) {
  m_title = _("Data preview");
  set_spacing(5);
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  selection = Gtk::SingleSelection::create();
  datagrid.set_model(selection);
  adw_combo_row_set_selected(combo_record_limit, 1);
  connect_swapped(combo_record_limit, "notify::selected",
                  G_CALLBACK(+[](PreviewPage* self) { self->combo_record_limit_changed_handler(); }), this);
}

int PreviewPage::get_limit() const {
  const guint selected = adw_combo_row_get_selected(combo_record_limit);
  return selected < std::size(limits) ? limits[selected] : limits[1];
}

void PreviewPage::initialize() {
  if (auto importer = m_import.get_extractor())
    for (const auto& [key, value] : m_wizard.get_options()) importer->get_options()[key] = value;
  load();
  m_state = PageState::COMPLETED;
}

void PreviewPage::combo_record_limit_changed_handler() {
  if (get_is_initialized()) load();
}

void PreviewPage::load() {
  auto importer = m_import.get_extractor();
  if (!importer) return;
  Glib::RefPtr<model::data::TableModel> model;
  try {
    model = importer->load_from_file(get_limit());
  } catch (const Glib::Error& error) {
    dialogs::MessageBox::error(*this, error.what(), "");
    return;
  }
  m_import.set_model(model);
  selection->set_model({});
  while (auto columns = datagrid.get_columns()) {
    if (columns->get_n_items() == 0) break;
    datagrid.remove_column(std::dynamic_pointer_cast<Gtk::ColumnViewColumn>(columns->get_object(0)));
  }
  const auto& names = model->get_columns();
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto column = Gtk::ColumnViewColumn::create(names[i]->get_name(), ListCells::label(i));
    column->set_resizable(true);
    column->set_expand(true);
    datagrid.append_column(column);
  }
  selection->set_model(model);
}

}  // namespace orvandel::interface::storages::import
