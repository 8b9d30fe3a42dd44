/*
 * Asks for a database file, a schema name and a password, and adds them to a Server's database
 * list as one comma-separated entry. initialize must hand over the server first; without it the
 * attach button and the name check do nothing. Attaching stores the entry, emits the updated
 * signal with it and closes. attach_statement later turns such an entry into SQL. A picker's
 * answer checks m_cancellable before it touches the dialog.
 */
#include "interface/setting/attach_database_dialog.hpp"

#include <vector>

#include <adwaita.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::setting {

namespace {

// Splits at every comma, with no way to escape one, so "sales,/data/s.db," gives "sales",
// "/data/s.db" and an empty third field. An empty entry gives an empty vector.
std::vector<std::string> split_entry(const std::string& entry) {
  std::vector<std::string> fields;
  gchar** parts = g_strsplit(entry.c_str(), ",", -1);
  for (gchar** p = parts; *p; ++p) fields.emplace_back(*p);
  g_strfreev(parts);
  return fields;
}

// Doubles single quotes so that the text cannot end the literal early: O'Brien becomes 'O''Brien'.
std::string literal(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

// The same doubling with backticks, which SQLite accepts around identifiers: a`b becomes `a``b`.
std::string identifier(const std::string& text) {
  std::string quoted = "`";
  for (char c : text) {
    if (c == '`') quoted += '`';
    quoted += c;
  }
  return quoted + "`";
}

// Does not check that the id exists; the constructor has done so for the three rows used here.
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
  // Destroyed from outside, the widgets go before this object: a late answer must not reach them.
  signal_destroy().connect([closing = m_cancellable] { closing->cancel(); });
  set_title(_("Attach database"));
  set_default_size(500, 255);
  set_modal(true);
  set_content(helpers::get_widget<Gtk::Widget>(m_builder, "root"));
  // Checked once up front, because row_text and set_row_text cast what the builder returns without
  // looking at it.
  for (const char* id : {"entry_row_filename", "entry_row_schema", "entry_row_password"})
    if (!gtk_builder_get_object(m_builder->gobj(), id)) throw helpers::MissingWidget(id);
  helpers::get_widget<Gtk::Button>(m_builder, "button_cancel").signal_clicked().connect([this] { close(); });
  helpers::get_widget<Gtk::Button>(m_builder, "button_attach")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &AttachDatabaseDialog::button_attach_clicked_handler));
  helpers::get_widget<Gtk::Button>(m_builder, "button_filename")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &AttachDatabaseDialog::button_filename_clicked_handler));
  helpers::SignalGuard::connect_swapped(
      gtk_builder_get_object(m_builder->gobj(), "entry_row_schema"), "changed",
      [](AttachDatabaseDialog* self) { self->button_schema_changed_handler(); }, this);
}

// The "changed" handler carries this dialog as its data, so it is taken off the row before the
// object goes; otherwise a later change would call into freed memory.
AttachDatabaseDialog::~AttachDatabaseDialog() {
  m_cancellable->cancel();
  g_signal_handlers_disconnect_by_data(gtk_builder_get_object(m_builder->gobj(), "entry_row_schema"), this);
}

void AttachDatabaseDialog::initialize(const std::shared_ptr<model::setting::Server>& server) {
  g_return_if_fail(server != nullptr);
  m_server = server;
}

void AttachDatabaseDialog::set_texts(const std::string& path, const std::string& schema, const std::string& password) {
  set_row_text(m_builder, "entry_row_filename", path);
  set_row_text(m_builder, "entry_row_schema", schema);
  set_row_text(m_builder, "entry_row_password", password);
}

// For "/data/shop.v2.db" the name becomes "shop"; a base name without a dot is taken whole.
// Setting the name row fires "changed", so the duplicate check runs at once.
void AttachDatabaseDialog::set_file(const std::string& path) {
  set_row_text(m_builder, "entry_row_filename", path);
  const std::string base = Glib::path_get_basename(path);
  set_row_text(m_builder, "entry_row_schema", base.substr(0, base.find('.')));
}

// Compares the typed name, without the blanks around it, with the first field of the stored
// entries, and reports the first match. Case counts.
void AttachDatabaseDialog::button_schema_changed_handler() {
  if (!m_server) return;
  gchar* stripped = g_strstrip(g_strdup(row_text(m_builder, "entry_row_schema").c_str()));
  const std::string name = stripped;
  g_free(stripped);
  for (const auto& entry : m_server->get_databases()) {
    if (split_entry(entry).front() != name) continue;
    m_last_error = Glib::ustring::compose(_("Schema %1 exists in the database"), name);
    dialogs::MessageBox::error(*this, m_last_error, "");
    return;
  }
}

void AttachDatabaseDialog::button_attach_clicked_handler() {
  if (!m_server) return;
  // The field order is a contract: split_entry's readers expect the name at 0, the path at 1 and
  // the key at 2.
  const std::string entry = row_text(m_builder, "entry_row_schema") + "," + row_text(m_builder, "entry_row_filename") +
                            "," + row_text(m_builder, "entry_row_password");
  auto databases = m_server->get_databases();
  databases.push_back(entry);
  m_server->set_databases(databases);
  // Emitted after the profile holds the entry, so a listener that reads the server finds it there.
  m_signal_updated.emit(entry);
  close();
}

void AttachDatabaseDialog::button_filename_clicked_handler() {
  using helpers::FilePicker;
  FilePicker::Request request{FilePicker::Mode::OPEN,
                              _("Attach SQLite database"),
                              _("Open"),
                              {{_("SQLite database"), {"*.db", "*.sqlite"}}},
                              FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS)};
  FilePicker::open(this, request, [this, closing = m_cancellable](const FilePicker::Answer& answer) {
    // Must come before any use of this: the captured reference keeps the cancellable alive even
    // when the dialog is gone.
    if (closing->is_cancelled()) return;
    if (answer.outcome == FilePicker::Outcome::CHOSEN) {
      set_file(answer.file->get_path());
      FilePicker::add_recent(answer.file);
    } else if (answer.outcome == FilePicker::Outcome::FAILED) {
      vossa::foundation::LoggingService::error(nullptr, "Failed to open the file: %s", answer.message.c_str());
      dialogs::MessageBox::error(*this, _("Failed to open the file"), answer.message);
    } else {
      vossa::foundation::LoggingService::warning(nullptr, "Failed to open the file: %s", answer.message.c_str());
    }
  });
}

// "sales,/data/s.db,k1" becomes ATTACH DATABASE '/data/s.db' AS `sales` KEY 'k1'. With an empty
// key the KEY clause is left out.
std::string AttachDatabaseDialog::attach_statement(const std::string& entry) {
  auto fields = split_entry(entry);
  // Pads short entries with empty fields, so that indexes 0 to 2 exist even for an entry that is
  // just a name.
  fields.resize(std::max<size_t>(fields.size(), 3));
  std::string sql = "ATTACH DATABASE " + literal(fields[1]) + " AS " + identifier(fields[0]);
  if (!fields[2].empty()) sql += " KEY " + literal(fields[2]);
  return sql;
}

}  // namespace orvandel::interface::setting
