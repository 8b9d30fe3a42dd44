/*
 * Keeps the cell a viewer shows as table, row and column index, and supplies default import,
 * export, set-to-NULL and file-drop handling for it. An edit here announces "changing", alters the
 * value and then announces "changed", so a host can keep the row as it was. Files are read and
 * written away from the main loop, while values and widgets are handled on it. The outcome reaches
 * the caller's callback as a result object, and import_finish() or export_finish() rethrows the
 * error it holds.
 */
#include "interface/datagrid/cell_viewer_base.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <gdk/gdk.h>
#include <giomm/error.h>
#include <giomm/file.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/root.h>

#include "interface/dialogs/message_box.hpp"
#include "marnel/core/regular_file.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_string.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::datagrid {

using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

void complete_later(const AsyncCallback<void>& callback, std::exception_ptr error) {
  if (!callback) return;
  vossa::foundation::invoke_on_main_loop([callback, error] {
    // Without an error the result counts as success, which import_async() uses when there is no
    // value to fill. Calls that need no file thus answer through the same callback as those that
    // do.
    callback(error ? std::make_shared<AsyncResult<void>>(error) : std::make_shared<AsyncResult<void>>());
  });
}

CellViewerBase::CellViewerBase() : Gtk::Box(Gtk::Orientation::VERTICAL) {
  set_hexpand(true);
  set_vexpand(true);
}

void CellViewerBase::initialize(Gtk::Box&) { m_initialized = true; }

void CellViewerBase::deactivate(Gtk::Box&) {}

void CellViewerBase::bind(const Table& table_model, const Row& row_model, int column_index) {
  m_table_model = table_model;
  m_row_model = row_model;
  m_column_index = column_index;
  update_view_content();
  // Cleared last, so whatever filling the widgets does to the mark, a newly bound cell counts as
  // unedited.
  m_dirty = false;
}

model::data::ValuePtr CellViewerBase::bound_value() const {
  // Null means that no cell is bound; dbnull() and import_async() then change nothing.
  if (!m_row_model || m_column_index < 0) return nullptr;
  return m_row_model->get_value_at(static_cast<std::size_t>(m_column_index));
}

void CellViewerBase::replace_bound_value(const model::data::ValuePtr& value) {
  // The upper bound is checked here too: in a row of three values index 2 is replaced, while 3 is
  // dropped without a message.
  if (!m_row_model || m_column_index < 0 || static_cast<std::size_t>(m_column_index) >= m_row_model->get_n_values())
    return;
  m_row_model->set_value_at(static_cast<std::size_t>(m_column_index), value);
}

void CellViewerBase::emit_changed() { m_signal_changed.emit(m_table_model, m_row_model, m_column_index); }

void CellViewerBase::emit_changing() { m_signal_changing.emit(m_table_model, m_row_model, m_column_index); }

void CellViewerBase::dbnull() {
  auto value = bound_value();
  if (!value) return;
  emit_changing();
  // The NULL takes over the data type of the value it replaces, so the old value has to be read
  // first.
  replace_bound_value(model::data::ValueNull::create(value->get_data_type()));
  emit_changed();
}

std::exception_ptr CellViewerBase::unsupported(const model::data::ValueObject& value) {
  int status = 0;
  // typeid on a reference to a polymorphic object gives the class it really has, not ValueObject.
  const char* mangled = typeid(value).name();
  // The demangled name is allocated with malloc, hence free as the deleter. If demangling fails,
  // the mangled name goes into the message instead.
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Cuts the namespaces off: "a::b::ValueDate" becomes "ValueDate".
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return std::make_exception_ptr(
      Gio::Error(Gio::Error::NOT_SUPPORTED, Glib::ustring::compose(_("Value object (%1) is not supported"), name)));
}

CellViewerBase::~CellViewerBase() { m_cancellable->cancel(); }

void CellViewerBase::set_cursor_name(const char* name) {
  // The cursor is set on the root, so it covers the whole window; a viewer that is in no window
  // has no root, and nothing happens.
  if (auto* root = dynamic_cast<Gtk::Widget*>(get_root())) gtk_widget_set_cursor_from_name(root->gobj(), name);
}

void CellViewerBase::import_bytes(const std::string& filename, std::function<bool(std::string bytes)> apply,
                                  AsyncCallback<void> callback) {
  set_cursor_name("wait");
  // The value and the widgets stay on the main loop; only the file is read elsewhere.
  vossa::foundation::run_async<std::string>(
      [filename] {
        // A pipe would hold the worker for ever, a device read on until memory runs out.
        return model::core::RegularFile::read(filename, model::core::RegularFile::LARGEST_VALUE);
      },
      [this, closing = get_cancellable(), apply = std::move(apply),
       callback = std::move(callback)](const std::shared_ptr<AsyncResult<std::string>>& result) {
        // Once the viewer has gone, nothing of it may be touched, and the caller's callback is not
        // called either.
        if (closing->is_cancelled()) return;
        set_cursor_name("default");
        std::shared_ptr<AsyncResult<void>> outcome;
        try {
          // Throws if the read failed, before "changing" is sent, so a file that can't be read
          // leaves the cell alone and announces nothing.
          auto bytes = result->get();
          emit_changing();
          // `apply` returns whether it altered the value; on false "changed" is not sent although
          // "changing" was. An exception from it ends up in the outcome like a failed read.
          if (apply(std::move(bytes))) emit_changed();
          outcome = std::make_shared<AsyncResult<void>>();
        } catch (...) {
          outcome = std::make_shared<AsyncResult<void>>(std::current_exception());
        }
        if (callback) callback(outcome);
      });
}

void CellViewerBase::import_async(const std::string& filename, AsyncCallback<void> callback) {
  auto value = bound_value();
  if (!value) return complete_later(callback);
  // The kind is checked before the file is opened, so an unsupported value is reported without any
  // reading.
  if (!dynamic_cast<model::data::ValueString*>(value.get()) && !dynamic_cast<model::data::ValueBinary*>(value.get()))
    return complete_later(callback, unsupported(*value));
  import_bytes(
      filename,
      [value](std::string bytes) {
        // The bytes go into the existing value object, unlike dbnull(), which puts a new one in
        // the row.
        if (auto* text = dynamic_cast<model::data::ValueString*>(value.get())) text->set_itsvalue(std::move(bytes));
        else if (auto* binary = dynamic_cast<model::data::ValueBinary*>(value.get()))
          binary->set_bytes(std::move(bytes));
        return true;
      },
      std::move(callback));
}

void CellViewerBase::add_file_drop_target() {
  auto target = Gtk::DropTarget::create(GDK_TYPE_FILE_LIST, Gdk::DragAction::COPY);
  // With false the handler runs before the default one, and its return value tells GTK whether the
  // drop was taken.
  target->signal_drop().connect(sigc::mem_fun(*this, &CellViewerBase::on_file_drop), false);
  add_controller(target);
}

bool CellViewerBase::on_file_drop(const Glib::ValueBase& value, double, double) {
  // The boxed list still belongs to the GValue, so it is not freed here, and the wrap below takes
  // a reference of its own to the file. An empty list is a null pointer and is refused.
  auto* files = static_cast<GSList*>(g_value_get_boxed(value.gobj()));
  if (!files) return false;
  // Only the first of several files is taken.
  auto file = Glib::wrap(G_FILE(files->data), true);
  const std::string path = file->get_path();
  // A file without a local path, such as one known only by a remote URI, gives an empty path; the
  // log then names the URI.
  if (path.empty() || !file->query_exists()) {
    vossa::foundation::LoggingService::warning(nullptr, "drop file is not exist: %s",
                                               path.empty() ? file->get_uri().c_str() : path.c_str());
    return false;
  }
  import_async(path, [this, closing = get_cancellable()](const std::shared_ptr<AsyncResult<void>>& result) {
    if (closing->is_cancelled()) return;
    try {
      import_finish(result);
    } catch (const Glib::Error& error) {
      const std::string text = Glib::ustring::compose(_("Failed to import data from file: %1"), error.what());
      vossa::foundation::LoggingService::error(nullptr, text);
      dialogs::MessageBox::error(*this, text, "");
    }
  });
  // Says that the drop was accepted, not that the import worked: it may still be running, and its
  // failure is shown by the callback above.
  return true;
}

void CellViewerBase::import_finish(const std::shared_ptr<AsyncResult<void>>& result) { result->get(); }

void CellViewerBase::export_async(const std::string& filename, AsyncCallback<void> callback) {
  if (!m_row_model) return complete_later(callback);
  auto value = bound_value();
  std::string bytes;
  // The content is copied out here on the main loop, so the worker never touches the value. A
  // bound row with no value fails both casts and is answered as not supported.
  if (auto* text = dynamic_cast<model::data::ValueString*>(value.get())) bytes = text->get_itsvalue();
  else if (auto* binary = dynamic_cast<model::data::ValueBinary*>(value.get()))
    bytes = std::string(binary->get_bytes());
  else return complete_later(callback, std::make_exception_ptr(Gio::Error(Gio::Error::NOT_SUPPORTED, "Not supported")));
  set_cursor_name("wait");
  // The content is written to a temporary file that is then renamed, so a failed write does not
  // leave a half-written target. The error thrown travels in the result to export_finish().
  vossa::foundation::run_async<void>([filename, bytes = std::move(bytes)] { Glib::file_set_contents(filename, bytes); },
                                     [this, closing = get_cancellable(), callback = std::move(callback)](
                                         const std::shared_ptr<AsyncResult<void>>& result) {
                                       if (closing->is_cancelled()) return;
                                       set_cursor_name("default");
                                       if (callback) callback(result);
                                     });
}

void CellViewerBase::export_finish(const std::shared_ptr<AsyncResult<void>>& result) { result->get(); }

}  // namespace orvandel::interface::datagrid
