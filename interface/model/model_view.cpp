/*
 * Joins a diagram to a worksheet page and keeps the page's title, file and modified flag in step
 * with it. Edits arrive through the diagram's signals, which the constructor connects, while
 * loading and saving clear the flag. Backup and restore do their work before they return; like
 * saving, they hand their result to the callback through the main loop, and the matching finish
 * method unpacks it.
 */
#include "interface/model/model_view.hpp"

#include <adwaita.h>

#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/model/model_helper.hpp"
#include "interface/widgets/toolbar.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::model {

using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

namespace {
// Callback and result are captured by value, so both stay alive until the main loop has run the
// call. An empty callback is skipped.
template <class T> void complete(const AsyncCallback<T>& callback, std::shared_ptr<AsyncResult<T>> result) {
  if (!callback) return;
  vossa::foundation::invoke_on_main_loop([callback, result] { callback(result); }, G_PRIORITY_DEFAULT);
}
}  // namespace

ModelView::ModelView() : Glib::ObjectBase("OrvandelModelView") {
  const std::string resource = "/app/gtk/Objects/Model/model.ui";
  auto builder = helpers::create_builder(resource);
  for (const auto& [button, menu] : {std::pair{"button_shape", "menu_shape"}, {"button_generate", "menu_generate"}})
    adw_split_button_set_menu_model(helpers::get_c_widget<AdwSplitButton>(builder, button),
                                    helpers::shared_menu(builder, resource, menu)->gobj());
  // The generate menu holds the button's command and its sibling, neither given yet: its arrow is
  // open while the button's command is.
  auto* generate = GTK_WIDGET(helpers::get_c_widget<AdwSplitButton>(builder, "button_generate"));
  // Relies on the split button's child order, with the command first and the arrow last.
  // SYNC_CREATE copies the present state at once; without it the arrow would keep its own until
  // the command's next change.
  g_object_bind_property(gtk_widget_get_first_child(generate), "sensitive", gtk_widget_get_last_child(generate),
                         "sensitive", G_BINDING_SYNC_CREATE);
  auto& root = helpers::get_widget<Gtk::Box>(builder, "root");
  m_toolbar = &helpers::get_derived_widget<widgets::Toolbar>(builder, "toolbar", widgets::ToolbarStyle::ICON,
                                                             Gtk::IconSize::NORMAL);
  auto& area = helpers::get_widget<Gtk::Box>(builder, "diagram_area");
  m_diagram.set_hexpand(true);
  m_diagram.set_vexpand(true);
  area.append(m_diagram);
  set_child(root);
  set_focus_on_click(true);

  m_diagram.signal_changed().connect([this] { make_dirty_and_event(); });
  // Runs when the diagram takes on another file. The changed signal goes out last, so listeners
  // already find the new name, title and clean flag.
  m_diagram.signal_file_changed().connect([this](const std::string& filename) {
    m_diagram.set_filename(filename);
    set_extend(filename);
    set_modified(false);
    set_title(Glib::path_get_basename(filename));
    signal_changed().emit();
  });
  m_diagram.get_canvas().grab_focus();
}

ModelView::~ModelView() = default;

Gtk::Widget* ModelView::get_default_focus() { return &m_diagram.get_canvas(); }

void ModelView::close() {
  // The diagram closes ahead of the base call, so its own clean-up is over before the worksheet's
  // closing starts.
  m_diagram.close();
  Worksheet::close();
}

std::string ModelView::get_title() const {
  // The C getter takes a non-const pointer, hence the cast. A page without a title gives null,
  // from which a std::string must not be built.
  const char* title = panel_widget_get_title(PANEL_WIDGET(const_cast<GtkWidget*>(gobj())));
  return title ? title : "";
}

void ModelView::set_title(const std::string& title) { panel_widget_set_title(panel_gobj(), title.c_str()); }

const std::string& ModelView::get_filename() const { return m_diagram.get_filename(); }

void ModelView::set_filename(const std::string& filename) { m_diagram.set_filename(filename); }

void ModelView::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                           const std::string& object, const std::string& extend) {
  Worksheet::initialize(connection, database, schema, object, extend);
  // An extend that is empty, missing on disk or a directory loads nothing, and the page opens
  // without a model file.
  if (!extend.empty() && Glib::file_test(extend, Glib::FileTest::IS_REGULAR)) load_from_file(extend);
}

void ModelView::load_from_file(const std::string& filename) {
  m_diagram.set_filename(filename);
  m_diagram.load_from_file(filename);
  set_title(Glib::path_get_basename(filename));
  // Cleared after the load, because a change signal from the diagram during reading would mark the
  // page modified. A file "/data/shop.ydm" ends as the clean page "shop.ydm".
  set_modified(false);
}

void ModelView::save_model(std::function<void(const Glib::Error*)> done) {
  auto closing = get_cancellable();
  // Holds the page's cancellable and not the page itself, so an answer that comes after the dialog
  // can still tell whether the page has closed, and then stays silent.
  auto answer = [done = std::move(done), closing](const Glib::Error* error) {
    if (done && !closing->is_cancelled()) done(error);
  };
  // Without an archive there is nowhere to write yet, so the dialog takes over and this method
  // returns before anything is saved.
  if (!m_diagram.get_archive()) {
    // The dialog's file becomes the model's own and the page clean ("file-changed").
    ModelHelper::save_model_to_file(m_diagram, [answer](Diagram*, const Glib::Error* error) { answer(error); });
    return;
  }
  try {
    m_diagram.save_to_archive();
  } catch (const Glib::Error& error) {
    gchar* text = g_strdup_printf(_("Failed to save model: %s"), error.what());
    dialogs::MessageBox::error(*this, text, "");
    g_free(text);
    answer(&error);
    return;
  }
  // The flag is cleared before the signal and the answer, so whoever reacts to either sees a saved
  // page.
  set_modified(false);
  signal_changed().emit();
  answer(nullptr);
}

void ModelView::save_async(AsyncCallback<void> callback) {
  // The error is only a pointer lent for the call, so it is copied into an exception_ptr for
  // later. The copy has the static type Glib::Error, whatever more specific class was thrown.
  save_model([callback](const Glib::Error* error) {
    complete(callback, error ? std::make_shared<AsyncResult<void>>(std::make_exception_ptr(*error))
                             : std::make_shared<AsyncResult<void>>());
  });
}

void ModelView::save_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

void ModelView::backup_async(const std::string& auto_save_path, AsyncCallback<std::string> callback) {
  std::string path;
  // Only a page that has a file and no edits may answer with that file. An edited page with a file
  // still gets a backup, since the file lacks the edits. If writing fails, the error is logged and
  // the callback receives an empty path.
  if (!get_filename().empty() && !get_dirty()) {
    path = get_filename();
  } else {
    try {
      path = m_diagram.write_backup(auto_save_path);
    } catch (const Glib::Error& error) {
      LoggingService::error(nullptr, "Failed to cache content: %s", error.what());
    }
  }
  complete(callback, std::make_shared<AsyncResult<std::string>>(path));
}

std::string ModelView::backup_finish(const std::shared_ptr<AsyncResult<std::string>>& result) {
  return result ? result->get() : std::string();
}

void ModelView::restore_async(const std::string& filename, bool dirty, AsyncCallback<void> callback) {
  // Taken before reading, since load_from_file would replace the title with the file's base name.
  const std::string title = get_title();
  try {
    // A clean page whose own file is named is read as a normal model file; otherwise the name is
    // treated as a backup and the page's file name is not set here.
    if (!dirty && filename == get_filename()) load_from_file(filename);
    else m_diagram.load_backup(filename);
  } catch (const Glib::Error& error) {
    LoggingService::error(nullptr, "Failed to open cached file: %s", error.what());
  }
  set_title(title);
  // Must follow the load, because load_from_file clears the flag even when the caller asks for a
  // modified page.
  set_modified(dirty);
  signal_changed().emit();
  complete(callback, std::make_shared<AsyncResult<void>>());
}

void ModelView::restore_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

}  // namespace orvandel::interface::model
