#include "interface/storages/Import/preview_page.hpp"

#include <adwaita.h>

#include <atomic>
#include <exception>

#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/label.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/spinner.h>
#include <sigc++/adaptors/track_obj.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Import/import_assistant.hpp"
#include "interface/widgets/list_cells.hpp"
#include "marnel/data/table_model.hpp"
#include "vossa/foundation/async.hpp"
#include "vossa/supports/data/extractors/stream_extractor.hpp"

namespace orvandel::interface::storages::import {

using widgets::ListCells;

namespace {

constexpr int limits[] = {200, 500, 1000, 5000, 0};

// While the whole file is read, the rows read so far are shown each time their number doubles
// from this (a copy each time, so twice the rows in all), and counted every this many rows.
constexpr std::size_t first_shown = 500;

}  // namespace

PreviewPage::PreviewPage(ImportAssistant& wizard)
    : PreviewPage(wizard, helpers::create_builder("/app/gtk/Storages/Import/preview.ui")) {}

PreviewPage::PreviewPage(ImportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      datagrid(helpers::get_widget<Gtk::ColumnView>(builder, "datagrid")),
      combo_record_limit(helpers::get_c_widget<AdwComboRow>(builder, "combo_record_limit")),
      m_import(wizard),
      m_loading_box(helpers::get_widget<Gtk::Widget>(builder, "box_loading")),
      m_loading_text(helpers::get_widget<Gtk::Label>(builder, "label_loading")),
      m_loading_spinner(helpers::get_widget<Gtk::Spinner>(builder, "spinner_loading")) {
  m_title = _("Data preview");
  set_spacing(5);
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  selection = Gtk::SingleSelection::create();
  datagrid.set_model(selection);
  adw_combo_row_set_selected(combo_record_limit, 1);
  connect_swapped(
      combo_record_limit, "notify::selected", [](PreviewPage* self) { self->combo_record_limit_changed_handler(); },
      this);
  helpers::get_widget<Gtk::Button>(builder, "button_cancel_loading").signal_clicked().connect([this] {
    cancel_loading();
  });
  // Back stops a read before the wizard leaves the page: the file read may be one that never ends.
  auto stop_on_back = [this] {
    if (m_loading) cancel_loading();
  };
  wizard.button_back.signal_clicked().connect(sigc::track_obj(stop_on_back, *this), false);
}

PreviewPage::~PreviewPage() { cancel_loading(); }

int PreviewPage::get_limit() const {
  const guint selected = adw_combo_row_get_selected(combo_record_limit);
  return selected < std::size(limits) ? limits[selected] : limits[1];
}

void PreviewPage::initialize() {
  if (auto importer = m_import.get_extractor())
    for (const auto& [key, value] : m_wizard.get_options()) importer->get_options()[key] = value;
  load();
  if (!m_loading) m_state = PageState::COMPLETED;
}

void PreviewPage::combo_record_limit_changed_handler() {
  if (get_is_initialized()) load();
}

void PreviewPage::load() {
  auto importer = m_import.get_extractor();
  if (!importer) return;
  if (m_loading) {
    // The running read ends first; then the limit chosen now is read.
    m_reload = true;
    cancel_loading();
    return;
  }
  read_rows(importer, get_limit());
}

void PreviewPage::read_rows(const std::shared_ptr<vossa::supports::data::extractors::StreamExtractor>& importer,
                            int limit) {
  m_loading = true;
  m_reload = false;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  m_stop = stop;
  // A file that gives no new row (a pipe, a stalled writer) is let go of as well.
  m_stop_reading = Gio::Cancellable::create();
  importer->set_stop(m_stop_reading);
  m_loading_text.set_text(limit > 0 ? _("Reading rows...") : _("Reading all rows..."));
  m_loading_spinner.start();
  m_loading_box.set_visible(true);
  // Going on would take the source columns from rows not all read; going back stops the read.
  m_state = PageState::INITIALIZED;
  auto closing = get_cancellable();
  std::size_t next = first_shown;
  importer->set_row_watch([this, stop, closing, next](std::size_t rows, const auto& snapshot) mutable {
    if (stop->load()) return false;
    if (rows < next) return true;
    next *= 2;
    auto shown = snapshot();
    vossa::foundation::invoke_on_main_loop([this, closing, shown, rows] {
      if (closing->is_cancelled() || !m_loading) return;
      m_loading_text.set_text(Glib::ustring::compose(_("%1 rows read..."), rows));
      show_model(shown);
    });
    return true;
  });
  vossa::foundation::run_async<Glib::RefPtr<model::data::TableModel>>(
      [importer, limit] { return importer->load_from_file(limit); },
      [this, importer,
       stop](const std::shared_ptr<vossa::foundation::AsyncResult<Glib::RefPtr<model::data::TableModel>>>& result) {
        importer->set_row_watch({});
        importer->set_stop({});
        m_loading = false;
        m_loading_spinner.stop();
        m_loading_box.set_visible(false);
        m_state = PageState::COMPLETED;
        if (m_reload) {
          load();
          return;
        }
        try {
          // Stopped, the rows read by then stay.
          show_model(result->get());
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(*this, error.what(), "");
        } catch (const std::exception& error) {
          // Any other failure, memory running out among them, is one of reading the file.
          dialogs::MessageBox::error(
              *this, Glib::ustring::compose(_("The file could not be read: %1"), error.what()).raw(), "");
        }
        m_signal_loaded.emit();
      },
      G_PRIORITY_DEFAULT_IDLE, closing);
}

void PreviewPage::cancel_loading() {
  if (m_stop) m_stop->store(true);
  if (m_stop_reading) m_stop_reading->cancel();
}

void PreviewPage::show_model(const Glib::RefPtr<model::data::TableModel>& model) {
  if (!model) return;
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
