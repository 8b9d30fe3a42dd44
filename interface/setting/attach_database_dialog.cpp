#include "interface/setting/attach_database_dialog.hpp"
#include <gtkmm/dialog.h>

#include <vector>

#include <adwaita.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/recentmanager.h>

#include "interface/helpers/ui_builder.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::setting {

namespace {

std::vector<std::string> split_entry(const std::string& entry) {
  std::vector<std::string> fields;
  gchar** parts = g_strsplit(entry.c_str(), ",", -1);
  for (gchar** p = parts; *p; ++p) fields.emplace_back(*p);
  g_strfreev(parts);
  return fields;
}

std::string literal(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

std::string identifier(const std::string& text) {
  std::string quoted = "`";
  for (char c : text) {
    if (c == '`') quoted += '`';
    quoted += c;
  }
  return quoted + "`";
}

std::string row_text(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  return gtk_editable_get_text(GTK_EDITABLE(gtk_builder_get_object(builder->gobj(), id)));
}

void set_row_text(const Glib::RefPtr<Gtk::Builder>& builder, const char* id, const std::string& text) {
  gtk_editable_set_text(GTK_EDITABLE(gtk_builder_get_object(builder->gobj(), id)), text.c_str());
}

}  // namespace

AttachDatabaseDialog::AttachDatabaseDialog() : Glib::ObjectBase("OrvandelAttachDatabaseDialog") {
  helpers::ensure_widget_types();
  m_builder = helpers::create_builder("/app/gtk/Dialogs/attach.ui");
  set_title(_("Attach database"));
  set_default_size(500, 255);
  set_modal(true);
  set_content(helpers::get_widget<Gtk::Widget>(m_builder, "root"));
  for (const char* id : {"entry_row_filename", "entry_row_schema", "entry_row_password"})
    if (!gtk_builder_get_object(m_builder->gobj(), id)) throw helpers::MissingWidget(id);
  helpers::get_widget<Gtk::Button>(m_builder, "button_cancel").signal_clicked().connect([this] { close(); });
  helpers::get_widget<Gtk::Button>(m_builder, "button_attach")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &AttachDatabaseDialog::button_attach_clicked_handler));
  helpers::get_widget<Gtk::Button>(m_builder, "button_filename")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &AttachDatabaseDialog::button_filename_clicked_handler));
  g_signal_connect_swapped(gtk_builder_get_object(m_builder->gobj(), "entry_row_schema"), "changed",
                           G_CALLBACK(+[](AttachDatabaseDialog* self) { self->button_schema_changed_handler(); }),
                           this);
}

AttachDatabaseDialog::~AttachDatabaseDialog() {
  g_signal_handlers_disconnect_by_data(gtk_builder_get_object(m_builder->gobj(), "entry_row_schema"), this);
}

void AttachDatabaseDialog::initialize(const std::shared_ptr<model::setting::Server>& server) {
  g_return_if_fail(server != nullptr);
  m_server = server;
}

void AttachDatabaseDialog::set_texts(const std::string& path, const std::string& schema,
                                     const std::string& password) {
  set_row_text(m_builder, "entry_row_filename", path);
  set_row_text(m_builder, "entry_row_schema", schema);
  set_row_text(m_builder, "entry_row_password", password);
}

void AttachDatabaseDialog::set_file(const std::string& path) {
  set_row_text(m_builder, "entry_row_filename", path);
  const std::string base = Glib::path_get_basename(path);
  set_row_text(m_builder, "entry_row_schema", base.substr(0, base.find('.')));
}

void AttachDatabaseDialog::button_schema_changed_handler() {
  if (!m_server) return;
  gchar* stripped = g_strstrip(g_strdup(row_text(m_builder, "entry_row_schema").c_str()));
  const std::string name = stripped;
  g_free(stripped);
  for (const auto& entry : m_server->get_databases()) {
    if (split_entry(entry).front() != name) continue;
    m_last_error = Glib::ustring::compose(_("Schema %1 exist in the database"), name);
    GtkWidget* box = adw_message_dialog_new(GTK_WINDOW(gobj()), m_last_error.c_str(), nullptr);
    adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(box), "close", _("Close"));
    gtk_window_present(GTK_WINDOW(box));
    return;
  }
}

void AttachDatabaseDialog::button_attach_clicked_handler() {
  if (!m_server) return;
  const std::string entry = row_text(m_builder, "entry_row_schema") + "," + row_text(m_builder, "entry_row_filename") +
                            "," + row_text(m_builder, "entry_row_password");
  auto databases = m_server->get_databases();
  databases.push_back(entry);
  m_server->set_databases(databases);
  m_signal_updated.emit(entry);
  close();
}

void AttachDatabaseDialog::button_filename_clicked_handler() {
  auto chooser = Gtk::FileChooserNative::create(_("Attach SQLite database"), *this, Gtk::FileChooser::Action::OPEN,
                                                _("Open"), "");
  auto filter = Gtk::FileFilter::create();
  filter->set_name(_("SQLite database"));
  filter->add_pattern("*.db");
  filter->add_pattern("*.sqlite");
  chooser->add_filter(filter);
  chooser->set_filter(filter);
  const std::string documents = Glib::get_user_special_dir(Glib::UserDirectory::DOCUMENTS);
  chooser->set_current_folder(Gio::File::create_for_path(documents.empty() ? Glib::get_home_dir() : documents));
  chooser->signal_response().connect([this, chooser](int response) {
    if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
      auto file = chooser->get_file();
      set_file(file->get_path());
      Gtk::RecentManager::get_default()->add_item(file->get_uri());
    } else {
      vossa::foundation::LoggingService::warning(nullptr, "Failed to open the file: %s", "dismissed");
    }
  });
  chooser->show();
}

std::string AttachDatabaseDialog::attach_statement(const std::string& entry) {
  auto fields = split_entry(entry);
  fields.resize(std::max<size_t>(fields.size(), 3));
  std::string sql = "ATTACH DATABASE " + literal(fields[1]) + " AS " + identifier(fields[0]);
  if (!fields[2].empty()) sql += " KEY " + literal(fields[2]);
  return sql;
}

}  // namespace orvandel::interface::setting
