/*
 * Hosts several cell viewers as pages of one stack and passes the current cell to the visible one.
 * host_in() ties a panel to a grid: the grid's bind signal chooses page and cell, and edits travel
 * back as "changing" before the value is touched and "changed" afterwards. relay() passes
 * "changed" to the host and then binds the visible viewer again. Export and import share
 * run_file_dialog(), whose callbacks may arrive after the panel has gone and therefore check a
 * cancellable first.
 */
#include "interface/datagrid/cell_viewer.hpp"

#include <algorithm>
#include <vector>

#include <giomm/file.h>
#include <giomm/liststore.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "interface/datagrid/cell_viewer_base.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/viewers/image_viewer.hpp"
#include "interface/datagrid/viewers/map_viewer.hpp"
#include "interface/datagrid/viewers/text_viewer.hpp"
#include "interface/datagrid/viewers/transpose_viewer.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/widgets/toolbar.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::datagrid {

using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

CellViewer::CellViewer() : Gtk::Box(Gtk::Orientation::VERTICAL) {
  set_hexpand(true);
  set_vexpand(true);
  auto builder = helpers::create_builder("/app/gtk/Datagrid/view_cell.ui");
  append(helpers::get_widget<Gtk::Box>(builder, "root"));
  m_toolbar = &helpers::get_derived_widget<widgets::Toolbar>(builder, "toolbar", widgets::ToolbarStyle::BOTH,
                                                             Gtk::IconSize::NORMAL);
  m_column = &helpers::get_widget<Gtk::Label>(builder, "column");
  m_stack = &helpers::get_widget<Gtk::Stack>(builder, "stack");
  helpers::get_widget<Gtk::Button>(builder, "btn_export")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &CellViewer::export_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "btn_import")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &CellViewer::import_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "btn_null")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &CellViewer::null_clicked_handler));

  add_viewer(*Gtk::make_managed<ImageViewer>());
  add_viewer(*Gtk::make_managed<TextViewer>());
  add_viewer(*Gtk::make_managed<TransposeViewer>());
  add_viewer(*Gtk::make_managed<MapViewer>());
  // Shows the page without initialising its viewer; that is left to initialize() or set_active().
  m_stack->set_visible_child("image");
}

CellViewer::~CellViewer() { m_cancellable->cancel(); }

void CellViewer::add_viewer(CellViewerBase& viewer) {
  const std::string name = viewer.get_name();
  m_stack->add(viewer, name);
  // Page name and map key are the same string, which lets visible_viewer() get from the stack's
  // page to the viewer. Viewer names must therefore differ from each other.
  m_viewers[name] = &viewer;
  viewer.signal_changed().connect(sigc::mem_fun(*this, &CellViewer::relay));
  // Passed straight on, without the rebinding that relay() does, because the value has not changed
  // yet and a redraw would come in the middle of the edit.
  viewer.signal_changing().connect([this](const Table& table_model, const Row& row_model, int column_index) {
    m_signal_changing.emit(table_model, row_model, column_index);
  });
}

CellViewer& CellViewer::host_in(DataGridView& grid) {
  // Once appended, the managed panel belongs to the viewer area. The handlers below keep a plain
  // pointer to it and a reference to the grid, so both must exist whenever these signals fire.
  auto* panel = Gtk::make_managed<CellViewer>();
  grid.get_viewer_area().append(*panel);
  grid.signal_viewer_bind().connect(
      [panel, &grid](const Table& model, const Row& row, std::size_t column, const std::string& name) {
        if (!model || !row) return;
        // "hide" leaves the last page in place, and a page already shown is not initialised again
        // for each cell. The switch has to come before bind(), which reaches only the visible
        // viewer.
        if (grid.get_viewer_name() != "hide" && grid.get_viewer_name() != panel->get_active())
          panel->set_active(grid.get_viewer_name());
        panel->set_column_name(name);
        panel->bind(model, row, static_cast<int>(column));
      });
  // The grid keeps the row as it was before the viewer changes it, then records the change.
  panel->signal_changing().connect([&grid](const Table&, const Row& row, int) {
    if (row) grid.edit(row);
  });
  panel->signal_changed().connect([&grid](const Table&, const Row& row, int) {
    if (row) grid.cell_viewer_changed_handler(row);
  });
  return *panel;
}

CellViewerBase* CellViewer::get_viewer(const std::string& name) const {
  auto found = m_viewers.find(name);
  return found == m_viewers.end() ? nullptr : found->second;
}

CellViewerBase* CellViewer::visible_viewer() const { return get_viewer(get_active()); }

std::string CellViewer::get_active() const { return m_stack->get_visible_child_name(); }

void CellViewer::set_active(const std::string& name) {
  if (name != "hide") {
    if (auto* next = get_viewer(name)) {
      // The viewers share one toolbar, so the outgoing one is given the chance to clear up before
      // the next is initialised. Choosing the page already shown skips this step but still runs
      // its initialize() again.
      if (auto* current = visible_viewer(); current && current != next) current->deactivate(*m_toolbar);
      m_stack->set_visible_child(name);
      next->initialize(*m_toolbar);
    }
  }
  // Emitted also for "hide" and for an unknown name, where the page stays the same, so a listener
  // should read get_active() instead of assuming a switch.
  m_signal_active_changed.emit();
}

void CellViewer::initialize() {
  if (auto* viewer = visible_viewer()) viewer->initialize(*m_toolbar);
}

void CellViewer::bind(const Table& table_model, const Row& row_model, int column_index) {
  // A null table or row is refused with a critical message, and the viewer keeps the cell it had.
  g_return_if_fail(table_model && row_model);
  if (auto* viewer = visible_viewer()) viewer->bind(table_model, row_model, column_index);
}

Glib::ustring CellViewer::get_column_name() const { return m_column->get_label(); }

void CellViewer::set_column_name(const Glib::ustring& text) {
  m_column->set_label(text);
  m_signal_column_name_changed.emit();
}

void CellViewer::relay(const Table& table_model, const Row& row_model, int column_index) {
  g_return_if_fail(table_model && row_model);
  // The host hears of the change first, so its own handling is done before the viewer reads the
  // value again. The viewer bound afterwards is the visible one, whichever viewer sent the signal.
  m_signal_changed.emit(table_model, row_model, column_index);
  if (auto* viewer = visible_viewer()) viewer->bind(table_model, row_model, column_index);
}

void CellViewer::null_clicked_handler() {
  if (auto* viewer = visible_viewer()) viewer->dbnull();
}

namespace {

// The folder of the earliest-added recent file, else the Documents folder.
std::string initial_folder() { return helpers::FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS); }

}  // namespace

void CellViewer::report(const Glib::ustring& message, const char* format, bool show) {
  // `format` carries a %1 for the message: an export closed without a choice reads "Failed to
  // export data to file: Dismissed by user".
  const std::string text = Glib::ustring::compose(format, message);
  // Only a dialog that could not work is shown; a dismissed dialog or a viewer's failure is logged.
  if (show) {
    LoggingService::error(nullptr, text);
    dialogs::MessageBox::error(*this, text, "");
  } else {
    LoggingService::warning(nullptr, text);
  }
}

void CellViewer::run_file_dialog(bool save) {
  // The viewer is fixed before the dialog opens, so choosing another page in the meantime does not
  // redirect the export or import.
  auto* viewer = visible_viewer();
  if (!viewer) return;
  const char* failure = save ? _("Failed to export data to file: %1") : _("Failed to import data from file: %1");
  // Only an import narrows the choice to what the viewer can read; an export starts from an empty
  // list and offers just the "All files" entry.
  auto filters = save ? std::vector<helpers::FilePicker::Filter>() : viewer->build_file_filter();
  filters.emplace_back(_("All files"), std::vector<std::string>{"*.*"});
  const helpers::FilePicker::Request request(save ? helpers::FilePicker::Mode::SAVE : helpers::FilePicker::Mode::OPEN,
                                             save ? _("Export data to file") : _("Import data from file"),
                                             save ? _("Save") : _("Import"), filters, initial_folder());
  // The callback holds its own reference to the cancellable, so it can ask whether the panel has
  // gone without touching `this`.
  helpers::FilePicker::open(
      this, request, [this, viewer, save, failure, closing = m_cancellable](const helpers::FilePicker::Answer& answer) {
        if (closing->is_cancelled()) return;
        // A dismissed dialog and a failed one both end here, but only the failed one brings up a
        // message box.
        if (answer.outcome != helpers::FilePicker::Outcome::CHOSEN) {
          report(answer.message.empty() ? "Dismissed by user" : answer.message, failure,
                 answer.outcome == helpers::FilePicker::Outcome::FAILED);
          return;
        }
        helpers::FilePicker::add_recent(answer.file);
        // Reading or writing can outlast the panel as well, so this second callback checks again
        // before using the panel or the viewer.
        auto done = [this, viewer, save, failure, closing](const std::shared_ptr<AsyncResult<void>>& result) {
          if (closing->is_cancelled()) return;
          try {
            // The finish methods rethrow what went wrong in the operation, which is how a failure
            // gets to the handler below.
            save ? viewer->export_finish(result) : viewer->import_finish(result);
          } catch (const Glib::Error& error) {
            report(error.what(), failure, false);
          }
        };
        if (save) viewer->export_async(answer.file->get_path(), done);
        else viewer->import_async(answer.file->get_path(), done);
      });
}

void CellViewer::export_clicked_handler() { run_file_dialog(true); }

void CellViewer::import_clicked_handler() { run_file_dialog(false); }

}  // namespace orvandel::interface::datagrid
