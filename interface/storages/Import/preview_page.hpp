#pragma once

#include <atomic>
#include <memory>

#include <giomm/cancellable.h>
#include <gtkmm/builder.h>
#include <sigc++/signal.h>

#include "interface/storages/base_page.hpp"

typedef struct _AdwComboRow AdwComboRow;

namespace Gtk {
class ColumnView;
class Label;
class SingleSelection;
class Spinner;
}  // namespace Gtk
namespace orvandel::model::data {
class TableModel;
}
namespace orvandel::vossa::supports::data::extractors {
class StreamExtractor;
}

namespace orvandel::interface::storages::import {

class ImportAssistant;

// The first rows of the file as the importer reads them; their columns are the import's source
// columns. Loaded once, when the page is first shown; the row limit loads again. Rows are read off
// the main loop, shown as they come, and can be stopped (the rows read by then stay).
class PreviewPage : public BasePage {
public:
  explicit PreviewPage(ImportAssistant& wizard);
  ~PreviewPage() override;

  void initialize() override;
  void combo_record_limit_changed_handler();
  // The rows the selected limit loads; 0 for all.
  int get_limit() const;
  // Whether rows are being read.
  bool get_loading() const { return m_loading; }
  void cancel_loading();
  // Emitted when a read has ended, whether it succeeded, failed or was stopped.
  sigc::signal<void()>& signal_loaded() { return m_signal_loaded; }

  Gtk::ColumnView& datagrid;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  AdwComboRow* combo_record_limit;

private:
  PreviewPage(ImportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  void load();
  // Reads off the main loop, opened without waiting on the file, stopped by Cancel, Back and the
  // page going; `limit` 0 reads all rows.
  void read_rows(const std::shared_ptr<vossa::supports::data::extractors::StreamExtractor>& importer, int limit);
  void show_model(const Glib::RefPtr<orvandel::model::data::TableModel>& model);

  ImportAssistant& m_import;
  Gtk::Widget& m_loading_box;
  Gtk::Label& m_loading_text;
  Gtk::Spinner& m_loading_spinner;
  bool m_loading = false;
  bool m_reload = false;
  std::shared_ptr<std::atomic<bool>> m_stop;
  Glib::RefPtr<Gio::Cancellable> m_stop_reading;
  sigc::signal<void()> m_signal_loaded;
};

}  // namespace orvandel::interface::storages::import
