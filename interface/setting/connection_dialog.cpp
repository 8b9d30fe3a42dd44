/*
 * Edits one connection profile in a form, tests it and saves it. initialize must run first: it
 * picks the page that suits the provider and fills the rows from a decrypted clone.
 * save_setting_values is the way back from the rows to a Server; Test and Save both run it on a
 * clone first, and Save then repeats it on the profile, encrypts the secrets and saves the list.
 * Widgets are found by id in the builder, and m_cancellable, cancelled when the dialog goes, tells
 * late answers to leave it alone.
 */
#include "interface/setting/connection_dialog.hpp"
#include "interface/helpers/owned_window.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <vector>

#include <adwaita.h>
#include <giomm/fileoutputstream.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/label.h>
#include <gtkmm/signallistitemfactory.h>

#include "interface/business/connection_manager.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/attach_database_dialog.hpp"
#include "interface/setting/server_setting.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace orvandel::interface::setting {

using model::setting::Server;
using vossa::contracts::database::DBStatus;

namespace {

// Ties a combo row to the texts a profile stores for it. A text's index is the row's selected
// position, so the order here has to be that of the row's choices in the .ui file.
struct ComboTable {
  const char* id;
  std::vector<const char*> texts;
};
const ComboTable SSH_PROCESS{"combo_ssh_process", {"ssh", "plink"}};
const ComboTable SSH_AUTH{"combo_ssh_auth", {"password", "key_file"}};
const ComboTable HTTP_PROCESS{"combo_http_process", {"wstunnel", "chisel"}};
const ComboTable HTTP_PROTOCOL{"combo_http_protocol", {"http", "https", "ws", "wss"}};
const ComboTable SSL_MODE{"combo_ssl_mode", {"require", "verify_ca", "verify_full"}};
// The index of "verify_full" in SSL_MODE; it has to move with that text.
constexpr guint SSL_VERIFY_FULL = 2;

// g_strstrip works in place and returns the pointer it was given, so copy is still the start of
// the allocation and may be freed.
std::string strip(const std::string& text) {
  gchar* copy = g_strstrip(g_strdup(text.c_str()));
  std::string result = copy;
  g_free(copy);
  return result;
}

// A port typed by the user: a whole number from 1 to 65535 (decimal, 0x hexadecimal or 0 octal,
// as before), never a larger number cut to 16 bits.
bool parse_port(const std::string& text, std::uint16_t& port) {
  const std::string value = strip(text);
  // strtoul accepts a sign and would wrap "-1" round to a huge number, so signs are refused before
  // it runs.
  if (value.empty() || value[0] == '-' || value[0] == '+') return false;
  // strtoul sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  // Base 0 picks the base from the prefix: "3306" and "0xCEA" both give 3306, and "010" gives 8.
  const unsigned long number = std::strtoul(value.c_str(), &end, 0);
  // end must have reached the terminator, which refuses "3306x". On failure port keeps the value
  // the caller put in.
  if (errno != 0 || *end != '\0' || number < 1 || number > 65535) return false;
  port = static_cast<std::uint16_t>(number);
  return true;
}

using helpers::FilePicker;
using vossa::foundation::LoggingService;

// Built at the first call and shared by the certificate and key pickers; the translated names stay
// as they were at that moment.
const std::vector<FilePicker::Filter>& certificate_filters() {
  static const std::vector<FilePicker::Filter> filters{{_("Privacy Enhanced Mail certificates"), {"*.pem"}},
                                                       {_("Certificate Signing Request"), {"*.csr"}},
                                                       {_("Certificates"), {"*.crt"}},
                                                       {_("All files"), {"*.*"}}};
  return filters;
}

// One safe folder component: no separator, no leading dot, not empty.
std::string safe_component(std::string text) {
  // Separators go first, then leading dots: "../a" becomes ".._a" and then "_a". Text made of dots
  // alone comes out empty, which save_setting_values answers with a generated title.
  for (char& c : text)
    if (c == '/' || c == '\\') c = '_';
  while (!text.empty() && text[0] == '.') text.erase(0, 1);
  return text;
}

}  // namespace

ConnectionDialog::ConnectionDialog()
    : Glib::ObjectBase("OrvandelConnectionDialog"), m_cancellable(Gio::Cancellable::create()) {
  helpers::ensure_widget_types();
  m_builder = helpers::create_builder("/app/gtk/Dialogs/connection.ui");
  // Destroyed from outside, the widgets go before this object: a late answer must not reach them.
  signal_destroy().connect([closing = m_cancellable] { closing->cancel(); });
  set_title(_("Connection"));
  set_default_size(600, 560);
  set_modal(true);
  set_content(helpers::get_widget<Gtk::Widget>(m_builder, "root"));

  auto button = [this](const char* id, void (ConnectionDialog::*handler)()) {
    helpers::get_widget<Gtk::Button>(m_builder, id).signal_clicked().connect(sigc::mem_fun(*this, handler));
  };
  button("button_test", &ConnectionDialog::button_test_clicked_handler);
  button("button_save", &ConnectionDialog::button_save_clicked_handler);
  button("button_cancel", &ConnectionDialog::button_cancel_clicked_handler);

  auto changed = [](GObject*, GParamSpec*, gpointer self) {
    static_cast<ConnectionDialog*>(self)->update_download_rows();
  };
  // These are the three combos update_download_rows reads; a further one it comes to depend on has
  // to be added here and in the destructor.
  for (const char* id : {"combo_ssh_process", "combo_http_process", "combo_http_protocol"})
    helpers::SignalGuard::connect(get_template_child(id), "notify::selected", changed, this);
  auto auth = [](GObject* sender, GParamSpec*, gpointer self) {
    auto* dialog = static_cast<ConnectionDialog*>(self);
    const bool on = gtk_switch_get_active(GTK_SWITCH(sender));
    gtk_widget_set_visible(dialog->get_template_child("entry_http_username"), on);
    gtk_widget_set_visible(dialog->get_template_child("entry_http_password"), on);
  };
  helpers::SignalGuard::connect(get_template_child("switch_http_auth"), "notify::active", auth, this);
  // notify::active fires on a change, not for the initial state, so the handler is called once by
  // hand to show or hide the user name and password rows.
  auth(G_OBJECT(get_template_child("switch_http_auth")), nullptr, this);
  auto picker = [this](const char* id, std::function<void()> handler) {
    helpers::get_widget<Gtk::Button>(m_builder, id).signal_clicked().connect(std::move(handler));
  };
  picker("button_http_ca_file", [this] { button_ca_file_handler("entry_http_ca_file"); });
  picker("button_ssl_ca_file", [this] { button_ca_file_handler("entry_ssl_ca_file"); });
  picker("button_http_cert_file", [this] { button_cert_file_handler("entry_http_cert_file"); });
  picker("button_ssl_cert_file", [this] { button_cert_file_handler("entry_ssl_cert_file"); });
  picker("button_http_key_file", [this] { button_key_file_handler("entry_http_key_file"); });
  picker("button_ssl_key_file", [this] { button_key_file_handler("entry_ssl_key_file"); });
  picker("button_ssh_key_file", [this] { button_ssh_key_file_handler(); });
  picker("button_odbc_dsn", [this] { button_dsn_choose_handler(); });
  picker("button_local_extension", [this] { button_extension_choose_handler(); });
  picker("button_local_file_open", [this] { local_file_handler(LocalFileMode::OPEN); });
  picker("button_local_file_create", [this] { local_file_handler(LocalFileMode::CREATE); });
  // Hidden until update_download_rows has looked for the tools in PATH.
  for (const char* id : {"action_row_openssh", "action_row_plink", "action_row_wstunnel", "action_row_chisel"})
    gtk_widget_set_visible(get_template_child(id), FALSE);
  setup_databases_view();
}

// Cancels what is still pending, then removes the handlers that carry this dialog as their data.
// The ids must match those connected in the constructor: the builder still holds the widgets here,
// and a leftover handler would be called with a dead pointer.
ConnectionDialog::~ConnectionDialog() {
  m_cancellable->cancel();
  for (const char* id : {"combo_ssh_process", "combo_http_process", "combo_http_protocol", "switch_http_auth"})
    g_signal_handlers_disconnect_by_data(get_template_child(id), this);
}

// Throws for an unknown id, so a mismatch between code and .ui file shows up by name instead of as
// a null widget. The const_cast is there because the C function takes a non-const builder.
GtkWidget* ConnectionDialog::get_template_child(const char* id) const {
  GObject* object = gtk_builder_get_object(const_cast<GtkBuilder*>(m_builder->gobj()), id);
  if (!object) throw helpers::MissingWidget(std::string("missing widget '") + id + "' in the .ui file");
  return GTK_WIDGET(object);
}

// Shows the attached databases in three columns over a list of raw entry strings. The entry
// "sales,/data/s.db,k1" reads "sales", "/data/s.db" and "Yes": the last column tells whether there
// is a key and does not show it. Add, delete, up and down work on m_databases, whose final order
// save_setting_values stores.
void ConnectionDialog::setup_databases_view() {
  m_databases = Gio::ListStore<Gtk::StringObject>::create();
  m_selection = Gtk::MultiSelection::create(m_databases);
  auto& view = helpers::get_widget<Gtk::ColumnView>(m_builder, "view_databases");
  view.set_model(m_selection);
  // N_ only marks the titles for translation; the lookup is the _() call where the columns are
  // made.
  const std::array<const char*, 3> titles{N_("Name"), N_("Filename"), N_("Encrypted")};
  for (int field = 0; field < 3; ++field) {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto* label = Gtk::make_managed<Gtk::Label>();
      label->set_xalign(0);
      item->set_child(*label);
    });
    factory->signal_bind().connect([field](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
      auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
      if (!text || !label) return;
      std::vector<std::string> fields;
      gchar** parts = g_strsplit(text->get_string().c_str(), ",", -1);
      for (gchar** p = parts; *p; ++p) fields.emplace_back(*p);
      g_strfreev(parts);
      // List labels are reused for other rows, so a text is set even when the field is missing;
      // skipping it would leave the previous row's text in place.
      if (field < 2) label->set_text(static_cast<size_t>(field) < fields.size() ? fields[field] : "");
      else label->set_text(fields.size() > 2 && !fields[2].empty() ? _("Yes") : _("No"));
    });
    view.append_column(Gtk::ColumnViewColumn::create(_(titles[field]), factory));
  }
  helpers::get_widget<Gtk::Button>(m_builder, "button_databases_append").signal_clicked().connect([this] {
    // The attach dialog needs a profile to add to, and there is none before initialize.
    if (!m_server) return;
    auto* dialog = new AttachDatabaseDialog();
    dialog->initialize(m_server);
    // The attach dialog puts the entry into the profile itself; this brings the same entry into
    // the visible list.
    dialog->signal_updated().connect([this](const std::string& entry) { append_database(entry); });
    helpers::present_owned(dialog, this);
  });
  helpers::get_widget<Gtk::Button>(m_builder, "button_databases_delete").signal_clicked().connect([this] {
    // Runs from the end, because removing an item shifts the positions after it; those still to be
    // visited lie before it and keep their numbers.
    for (guint i = m_databases->get_n_items(); i-- > 0;)
      if (m_selection->is_selected(i)) m_databases->remove(i);
  });
  // Moves the selected entries one place, starting at the end they move towards so that neighbours
  // do not overtake each other. Moving B and C up in A, B, C first gives B, A, C and then B, C, A.
  auto move = [this](int step) {
    const guint n = m_databases->get_n_items();
    for (guint i = 0; i < n; ++i) {
      const guint at = step < 0 ? i : n - 1 - i;
      if (!m_selection->is_selected(at)) continue;
      // A selected entry already at the edge stops the whole move, so a block that has arrived
      // there keeps its order.
      if ((step < 0 && at == 0) || (step > 0 && at + 1 >= n)) return;
      auto item = m_databases->get_item(at);
      m_databases->remove(at);
      m_databases->insert(at + step, item);
      // Removing the item dropped its selection. Passing false keeps the other rows selected, so
      // the button can be pressed again for the same block.
      m_selection->select_item(at + step, false);
    }
  };
  helpers::get_widget<Gtk::Button>(m_builder, "button_databases_up").signal_clicked().connect([move] { move(-1); });
  helpers::get_widget<Gtk::Button>(m_builder, "button_databases_down").signal_clicked().connect([move] { move(1); });
}

// Keeps the entry unsplit; the columns split it for display, and saving reads the same string
// back.
void ConnectionDialog::append_database(const std::string& entry) {
  m_databases->append(Gtk::StringObject::create(entry));
}

// Meant to run once per dialog: load_form appends the attached databases of an SQLite profile
// without emptying the list first. The profile is kept by reference and changes on Save, so the
// caller sees the new values in the same object.
void ConnectionDialog::initialize(const std::shared_ptr<Server>& server, bool is_new,
                                  std::shared_ptr<ServerSetting> servers) {
  g_return_if_fail(server != nullptr);
  m_is_new = is_new;
  m_server = server;
  // Without a list from the caller, the registered ServerSetting is used; that may be absent too,
  // and Save checks for it.
  m_servers = servers ? std::move(servers) : vossa::foundation::Services::get<ServerSetting>();
  apply_provider();
  // The form shows plain secrets of a copy: the profile keeps its stored form.
  auto plain = server->clone();
  vossa::helpers::PasswordHelper::decrypt_password(*plain);
  load_form(*plain);
  // A new profile verifies the server's certificate unless the user chooses less.
  if (is_new) adw_combo_row_set_selected(ADW_COMBO_ROW(get_template_child(SSL_MODE.id)), SSL_VERIFY_FULL);
  update_download_rows();
}

// Chooses the stack page and which areas show. MySQL, MariaDB, Oracle, PostgreSQL and SQLServer
// get the server page with tunnel and SSL; SQLite gets the local page with neither. The rest stay
// on the ODBC page, where Access and Excel go without tunnel and driver list. save_setting_values
// later goes by the visible page to decide which rows to store.
void ConnectionDialog::apply_provider() {
  const std::string& provider = m_server->get_provider();
  const char* page = "odbc";
  const char* port = nullptr;
  bool tunnel = true, ssl = false, driver = true;
  if (provider == "MySQL" || provider == "MariaDB") port = "3306";
  else if (provider == "Oracle") port = "1521";
  else if (provider == "PostgreSQL") port = "5432";
  else if (provider == "SQLServer") port = "1433";
  if (port) {
    page = "server";
    ssl = true;
    driver = false;
    gtk_editable_set_text(GTK_EDITABLE(get_template_child("entry_server_host")), "127.0.0.1");
    gtk_editable_set_text(GTK_EDITABLE(get_template_child("entry_server_port")), port);
  } else if (provider == "SQLite") {
    page = "local";
    tunnel = driver = false;
  } else if (provider == "Access" || provider == "Excel") {
    tunnel = driver = false;
  }
  gtk_stack_set_visible_child_name(GTK_STACK(get_template_child("stack")), page);
  gtk_widget_set_visible(get_template_child("area_tunnel"), tunnel);
  gtk_widget_set_visible(get_template_child("area_ssl"), ssl);
  gtk_widget_set_visible(get_template_child("combo_row_drivers"), driver);
}

// Expects plain secrets, as the password rows are filled straight from the profile. Rows of hidden
// pages are filled as well: the user name and password go to the server, local and ODBC pages
// alike, and the visible page decides which are read back.
void ConnectionDialog::load_form(const Server& s) {
  auto text = [this](const char* id, const std::string& value) {
    gtk_editable_set_text(GTK_EDITABLE(get_template_child(id)), value.c_str());
  };
  auto expander = [this](const char* id, bool on) {
    adw_expander_row_set_enable_expansion(ADW_EXPANDER_ROW(get_template_child(id)), on);
    adw_expander_row_set_expanded(ADW_EXPANDER_ROW(get_template_child(id)), on);
  };
  auto combo = [this](const ComboTable& table, const std::string& value) {
    // A stored text that matches no choice selects the first one, except for the SSL mode, which
    // falls back to the strictest. The ids are compared as pointers; that works because table is
    // SSL_MODE itself when the mode is loaded.
    guint position = table.id == SSL_MODE.id ? SSL_VERIFY_FULL : 0;
    for (guint i = 0; i < table.texts.size(); ++i)
      if (g_ascii_strcasecmp(table.texts[i], value.c_str()) == 0) position = i;
    adw_combo_row_set_selected(ADW_COMBO_ROW(get_template_child(table.id)), position);
  };
  text("entry_row_name", s.get_title());
  text("entry_server_host", s.get_host());
  text("entry_server_port", std::to_string(s.get_port()));
  text("entry_server_database", s.get_initial());
  text("entry_server_username", s.get_username());
  text("entry_server_password", s.get_password());
  text("entry_local_filename", s.get_filename());
  text("entry_local_username", s.get_username());
  text("entry_local_password", s.get_password());
  text("entry_local_extension", s.get_extensions());
  text("entry_odbc_dsn", s.get_filename());
  text("entry_odbc_username", s.get_username());
  text("entry_odbc_password", s.get_password());
  expander("expander_ssh", s.get_ssh_using());
  text("entry_ssh_host", s.get_ssh_host());
  text("entry_ssh_port", std::to_string(s.get_ssh_port()));
  text("entry_ssh_username", s.get_ssh_username());
  text("entry_ssh_key_file", s.get_ssh_key_private_file());
  text("entry_ssh_password", s.get_ssh_password());
  expander("expander_http", s.get_http_using());
  text("entry_http_host", s.get_http_host());
  text("entry_http_port", std::to_string(s.get_http_port()));
  gtk_switch_set_active(GTK_SWITCH(get_template_child("switch_http_auth")), s.get_http_auth());
  text("entry_http_username", s.get_http_username());
  text("entry_http_password", s.get_http_password());
  text("entry_http_ca_file", s.get_http_ca_file());
  text("entry_http_cert_file", s.get_http_cert_file());
  text("entry_http_key_file", s.get_http_key_file());
  expander("expander_ssl", s.get_ssl_using());
  text("entry_ssl_ca_file", s.get_ssl_ca_file());
  text("entry_ssl_cert_file", s.get_ssl_cert_file());
  text("entry_ssl_key_file", s.get_ssl_key_file());
  text("entry_ssl_password", s.get_ssl_password());
  combo(SSH_PROCESS, s.get_ssh_process());
  combo(SSH_AUTH, s.get_ssh_auth_type());
  combo(HTTP_PROCESS, s.get_http_process());
  combo(HTTP_PROTOCOL, s.get_http_protocol());
  combo(SSL_MODE, s.get_ssl_mode());

  if (s.get_provider() == "SQLite") {
    expander("expander_authentication", !s.get_password().empty());
    // The helper above opens what it enables; here the row is folded again but stays enabled, and
    // being enabled is what save_setting_values looks at for encryption.
    adw_expander_row_set_expanded(ADW_EXPANDER_ROW(get_template_child("expander_authentication")), FALSE);
    const std::string& options = s.get_options();
    const bool encrypted = options.find("ENCRYPTED=") != std::string::npos;
    expander("expander_encrypted", encrypted);
    adw_expander_row_set_expanded(ADW_EXPANDER_ROW(get_template_child("expander_encrypted")), FALSE);
    if (encrypted) {
      // Options look like "ENCRYPTED=true,PASSWORD=k1", the form save_setting_values writes; the
      // split gives "ENCRYPTED=true" and "PASSWORD=k1", and the second fills the row with "k1".
      gchar** pieces = g_regex_split_simple("[,; ]", options.c_str(), GRegexCompileFlags(0), GRegexMatchFlags(0));
      for (gchar** p = pieces; *p; ++p) {
        const char* at = strstr(*p, "PASSWORD=");
        if (!at) continue;
        // Cuts at the first "=" of the piece, so a key that itself holds "=", such as "a=b", is
        // kept whole.
        const char* eq = strchr(*p, '=');
        text("entry_encrypt_password", eq ? eq + 1 : "");
        break;
      }
      g_strfreev(pieces);
    }
    for (const auto& entry : s.get_databases()) append_database(entry);
  }
}

// Recomputes visibility from the current combo positions, so it can run at any time after
// construction. It runs on each change of the three combos and once more at the end of initialize,
// since loading an unchanged position sends no notification.
void ConnectionDialog::update_download_rows() {
  auto selected = [this](const ComboTable& table) {
    return adw_combo_row_get_selected(ADW_COMBO_ROW(get_template_child(table.id)));
  };
  const guint ssh = selected(SSH_PROCESS), http = selected(HTTP_PROCESS), protocol = selected(HTTP_PROTOCOL);
  // The download rows only help when the chosen tool is missing from PATH.
  auto missing = [](const char* tool) {
    gchar* path = g_find_program_in_path(tool);
    g_free(path);
    return path == nullptr;
  };
  gtk_widget_set_visible(get_template_child("action_row_openssh"), ssh == 0 && missing("ssh"));
  gtk_widget_set_visible(get_template_child("action_row_plink"), ssh == 1 && missing("plink"));
  gtk_widget_set_visible(get_template_child("action_row_wstunnel"), http == 0 && missing("wstunnel"));
  gtk_widget_set_visible(get_template_child("action_row_chisel"), http == 1 && missing("chisel"));
  // Positions 1 and 3 of HTTP_PROTOCOL are "https" and "wss", the two that use certificates; the
  // certificate rows are hidden for "http" and "ws".
  const bool tls = protocol == 1 || protocol == 3;
  for (const char* id : {"entry_http_ca_file", "entry_http_cert_file", "entry_http_key_file"})
    gtk_widget_set_visible(get_template_child(id), tls);
}

std::string ConnectionDialog::make_title() const {
  auto text = [this](const char* id) { return strip(gtk_editable_get_text(GTK_EDITABLE(get_template_child(id)))); };
  const std::string& provider = m_server->get_provider();
  std::string base = text("entry_server_database");
  if (provider == "SQLite") {
    const std::string file = text("entry_local_filename");
    base = file.empty() ? "" : Glib::path_get_basename(file);
    // A Windows path names its file after the last backslash.
    if (auto slash = base.find_last_of('\\'); slash != std::string::npos) base = base.substr(slash + 1);
  }
  if (base.empty()) base = _("Untitled");
  std::string host = text("entry_server_host"), port = text("entry_server_port");
  // Empty host and port become "0", so that a missing address ends in the exact text "(0@0)"
  // tested below.
  if (host.empty()) host = "0";
  if (port.empty()) port = "0";
  std::string title = base + "@" + provider + "(" + port + "@" + host + ")";
  const std::string none = "(0@0)";
  const bool no_address =
      title.size() >= none.size() && title.compare(title.size() - none.size(), none.size(), none) == 0;
  // Cuts from the last "(", so a bracket in the database name stays. A file database has no
  // address to show, whatever the hidden server rows hold.
  if (no_address || provider == "SQLite") title.erase(title.rfind('('));
  return safe_component(title);
}

// Copies the form into s and returns an empty string, or returns the message to show and leaves s
// as it was. Secrets are stored as typed, so a profile that is to be kept must go through
// PasswordHelper afterwards. Apart from s, it changes the title row.
std::string ConnectionDialog::save_setting_values(Server& s) {
  auto text = [this](const char* id) {
    return std::string(gtk_editable_get_text(GTK_EDITABLE(get_template_child(id))));
  };
  auto enabled = [this](const char* id) {
    return static_cast<bool>(adw_expander_row_get_enable_expansion(ADW_EXPANDER_ROW(get_template_child(id))));
  };
  auto combo = [this](const ComboTable& table) {
    const guint at = adw_combo_row_get_selected(ADW_COMBO_ROW(get_template_child(table.id)));
    // With nothing selected GTK reports a position beyond the table; the first text is stored
    // then.
    return std::string(table.texts[at < table.texts.size() ? at : 0]);
  };
  const std::string page = gtk_stack_get_visible_child_name(GTK_STACK(get_template_child("stack")));

  // Check every port before anything is stored.
  std::uint16_t port = s.get_port(), ssh_port = s.get_ssh_port(), http_port = s.get_http_port();
  // Ports in use are checked. For another page or a tunnel that is off, whatever the row holds is
  // ignored and the profile's present number is kept.
  if (page == "server" && !parse_port(text("entry_server_port"), port))
    return _("The port must be a number from 1 to 65535.");
  if (enabled("expander_ssh") && !parse_port(text("entry_ssh_port"), ssh_port))
    return _("The SSH port must be a number from 1 to 65535.");
  if (enabled("expander_http") && !parse_port(text("entry_http_port"), http_port))
    return _("The HTTP tunnel port must be a number from 1 to 65535.");

  // The title names the connection's folder: it is one safe folder name.
  std::string title = safe_component(strip(text("entry_row_name")));
  // An empty name, or one that safe_component emptied, gets a generated title, so the profile is
  // not left without one.
  if (title.empty()) title = make_title();
  // Shows the user the title as stored, since characters may have been replaced.
  gtk_editable_set_text(GTK_EDITABLE(get_template_child("entry_row_name")), title.c_str());
  s.set_title(title);

  if (page == "server") {
    s.set_host(text("entry_server_host"));
    s.set_port(port);
    s.set_initial(text("entry_server_database"));
    s.set_username(text("entry_server_username"));
    s.set_password(text("entry_server_password"));
  } else if (page == "local") {
    s.set_filename(text("entry_local_filename"));
    // A local file has no initial database to name, so the title just stored stands in; set_title
    // has to come first.
    s.set_initial(s.get_title());
    s.set_username(text("entry_local_username"));
    s.set_password(text("entry_local_password"));
    s.set_extensions(text("entry_local_extension"));
    const std::string key = text("entry_encrypt_password");
    if (enabled("expander_encrypted") && !key.empty()) s.set_options("ENCRYPTED=true,PASSWORD=" + key);
    std::vector<std::string> databases;
    for (guint i = 0; i < m_databases->get_n_items(); ++i) databases.push_back(m_databases->get_item(i)->get_string());
    s.set_databases(databases);
  } else {
    s.set_initial(text("entry_odbc_dsn"));
    s.set_filename(text("entry_odbc_dsn"));
    s.set_username(text("entry_odbc_username"));
    s.set_password(text("entry_odbc_password"));
  }
  // Tunnel and SSL values are stored even when their switch is off, so they are there again when
  // the user turns it on.
  s.set_ssh_using(enabled("expander_ssh"));
  s.set_ssh_process(combo(SSH_PROCESS));
  s.set_ssh_host(text("entry_ssh_host"));
  s.set_ssh_port(ssh_port);
  s.set_ssh_username(text("entry_ssh_username"));
  s.set_ssh_auth_type(combo(SSH_AUTH));
  s.set_ssh_password(text("entry_ssh_password"));
  s.set_ssh_key_private_file(text("entry_ssh_key_file"));
  s.set_http_using(enabled("expander_http"));
  s.set_http_process(combo(HTTP_PROCESS));
  s.set_http_protocol(combo(HTTP_PROTOCOL));
  s.set_http_host(text("entry_http_host"));
  s.set_http_port(http_port);
  s.set_http_auth(gtk_switch_get_active(GTK_SWITCH(get_template_child("switch_http_auth"))));
  s.set_http_username(text("entry_http_username"));
  s.set_http_password(text("entry_http_password"));
  s.set_http_ca_file(text("entry_http_ca_file"));
  s.set_http_cert_file(text("entry_http_cert_file"));
  s.set_http_key_file(text("entry_http_key_file"));
  s.set_ssl_using(enabled("expander_ssl"));
  s.set_ssl_ca_file(text("entry_ssl_ca_file"));
  s.set_ssl_cert_file(text("entry_ssl_cert_file"));
  s.set_ssl_key_file(text("entry_ssl_key_file"));
  s.set_ssl_mode(combo(SSL_MODE));
  s.set_ssl_password(text("entry_ssl_password"));
  return {};
}

// Keeps the raw text in m_last_response, while the toast gets the escaped one: a "<" or "&" in a
// server message would otherwise be read as markup.
void ConnectionDialog::write_response(const std::string& text) {
  m_last_response = text;
  // A toast's title is markup; answers carry the server's text.
  AdwToast* toast = adw_toast_new(Glib::Markup::escape_text(text).c_str());
  // The timeout is in seconds, so an answer stays for five minutes unless it is dismissed.
  adw_toast_set_timeout(toast, 300);
  // The overlay takes over the reference to the toast; it must not be released here.
  adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(get_template_child("view_toast")), toast);
}

void ConnectionDialog::show_error(const std::string& text, const std::string& detail) {
  dialogs::MessageBox::error(*this, text, detail);
}

void ConnectionDialog::set_row_text(const char* row, const std::string& text) {
  gtk_editable_set_text(GTK_EDITABLE(get_template_child(row)), text.c_str());
}

// Opens a file picker and puts the chosen path into target.row. The mode and the button text are
// set here, whatever the caller passed. target is copied into the answer, so its row id must
// outlive the picker; the callers pass string literals.
void ConnectionDialog::pick_into(FilePicker::Request request, PickInto target) {
  request.mode = FilePicker::Mode::OPEN;
  request.accept_label = _("Open");
  // The answer may come after the dialog has gone.
  FilePicker::open(this, request, [this, closing = m_cancellable, target](const FilePicker::Answer& answer) {
    if (closing->is_cancelled()) return;
    if (answer.outcome == FilePicker::Outcome::CHOSEN) {
      const std::string path = answer.file->get_path();
      const std::string old = gtk_editable_get_text(GTK_EDITABLE(get_template_child(target.row)));
      // When appending, "/c/a.pem" in the row and "/c/b.pem" chosen give "/c/a.pem,/c/b.pem"; an
      // empty row takes the path without a leading comma.
      set_row_text(target.row, target.append && !old.empty() ? old + "," + path : path);
      if (target.recent) FilePicker::add_recent(answer.file);
      return;
    }
    // Closing the picker is the user's choice, so it is logged and no message box appears.
    if (answer.outcome == FilePicker::Outcome::DISMISSED) {
      LoggingService::warning(nullptr, "Failed to open the file: %s", answer.message.c_str());
      return;
    }
    LoggingService::error(nullptr, "Failed to open the file: %s", answer.message.c_str());
    // With alert set, the reason is part of the heading and the detail stays empty; otherwise the
    // heading is fixed and the reason goes below it.
    if (target.alert)
      dialogs::MessageBox::error(*this, Glib::ustring::compose(_("Failed to open the file: %1"), answer.message), "");
    else dialogs::MessageBox::error(*this, _("Failed to open the file"), answer.message);
  });
}

void ConnectionDialog::button_ca_file_handler(const char* row) {
  pick_into({FilePicker::Mode::OPEN, _("Select CA file"), "", certificate_filters(),
             FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS)},
            {row, true, false, false});
}

void ConnectionDialog::button_cert_file_handler(const char* row) {
  pick_into({FilePicker::Mode::OPEN, _("Select client certificate file"), "", certificate_filters(),
             FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS)},
            {row, true, false, false});
}

void ConnectionDialog::button_key_file_handler(const char* row) {
  pick_into({FilePicker::Mode::OPEN, _("Select client key file"), "", certificate_filters(),
             FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS)},
            {row, true, false, false});
}

void ConnectionDialog::button_ssh_key_file_handler() {
  pick_into({FilePicker::Mode::OPEN,
             _("Select private key file"),
             "",
             {{_("Private key file"), {"*.ppk"}}, {_("All files"), {"*.*"}}},
             FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS)},
            {"entry_ssh_key_file", true, false, false});
}

// One data source per profile: the path replaces what the row held.
void ConnectionDialog::button_dsn_choose_handler() {
  pick_into({FilePicker::Mode::OPEN,
             _("Select data source"),
             "",
             {{_("File Data Source"), {"*.dsn"}}, {_("All files"), {"*.*"}}},
             FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS)},
            {"entry_odbc_dsn", false, false, false});
}

// Several extensions may be loaded, so a further choice is appended after a comma. The chosen file
// is also added to the recent ones.
void ConnectionDialog::button_extension_choose_handler() {
  pick_into({FilePicker::Mode::OPEN,
             _("Select SQLite extensions"),
             "",
             {{_("SQLite extensions"), {"*.dll"}}, {_("All files"), {"*.*"}}},
             FilePicker::recent_or(G_USER_DIRECTORY_DESKTOP)},
            {"entry_local_extension", true, true, true});
}

// Keeps a path whose last part is word characters, a dot and word characters, and adds ".sqlite"
// to others: "/data/shop.db" stays, "/data/shop" becomes "/data/shop.sqlite".
std::string ConnectionDialog::new_database_path(const std::string& path) {
  const bool named =
      g_regex_match_simple("[\\\\/](?<name>\\w+\\.\\w+)$", path.c_str(), G_REGEX_MULTILINE, GRegexMatchFlags(0));
  return named ? path : path + ".sqlite";
}

// Both modes end by filling the file name row; CREATE also completes the name and makes the file
// at once, before the profile is saved.
void ConnectionDialog::local_file_handler(LocalFileMode mode) {
  const bool create = mode == LocalFileMode::CREATE;
  FilePicker::Request request{create ? FilePicker::Mode::SAVE : FilePicker::Mode::OPEN,
                              create ? _("Create new SQLite database") : _("Select a SQLite database"),
                              create ? _("Create") : _("Open"),
                              {{_("SQLite database"), {"*.db", "*.sqlite"}}, {_("All files"), {"*.*"}}},
                              FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS)};
  FilePicker::open(this, request, [this, closing = m_cancellable, create](const FilePicker::Answer& answer) {
    if (closing->is_cancelled()) return;
    if (answer.outcome == FilePicker::Outcome::CHOSEN) {
      std::string path = answer.file->get_path();
      // Completed before both uses below, so the row and the file on disk have the same name.
      if (create) path = new_database_path(path);
      set_row_text("entry_local_filename", path);
      if (create) create_database_file(path);
      return;
    }
    if (answer.outcome == FilePicker::Outcome::DISMISSED) {
      LoggingService::warning(nullptr, "Failed to handle the file: %s", answer.message.c_str());
      return;
    }
    LoggingService::error(nullptr, "Failed to handle the file: %s", answer.message.c_str());
    dialogs::MessageBox::error(*this, _("Failed to handle the file"), answer.message);
  });
}

void ConnectionDialog::create_database_file(const std::string& path) {
  try {
    // An empty file that only its owner may read: the database may come to hold secrets.
    auto stream = Gio::File::create_for_path(path)->replace(
        "", false, Gio::File::CreateFlags::PRIVATE | Gio::File::CreateFlags::REPLACE_DESTINATION);
    stream->flush();
    // Writing errors can surface as late as here, so the success text comes after it.
    stream->close();
    write_response(_("SQLite database created."));
  } catch (const Glib::Error&) {
    write_response(_("Failed to create SQLite database."));
  }
}

// Opens a connection with the form's values, closes it again and reports how that went. The steps
// are: fill a clone, open it asynchronously, close on a worker, and return to the main loop for
// the answer.
void ConnectionDialog::button_test_clicked_handler() {
  if (!m_server) return;
  // The test runs on a copy: Cancel afterwards leaves the profile as it was.
  auto copy = m_server->clone();
  if (auto problem = save_setting_values(*copy); !problem.empty()) {
    write_response(problem);
    return;
  }
  gtk_widget_set_cursor_from_name(GTK_WIDGET(gobj()), "wait");
  // Keeps a second test from starting while this one runs.
  gtk_widget_set_sensitive(get_template_child("button_test"), FALSE);
  using ConnectionPtr = business::ConnectionManager::ConnectionPtr;
  // Touches widgets, so it has to run on the main loop. A path that answers the user must end
  // here, or the button stays disabled and the cursor keeps waiting.
  auto done = [this](const std::string& text) {
    write_response(text);
    gtk_widget_set_cursor_from_name(GTK_WIDGET(gobj()), "default");
    gtk_widget_set_sensitive(get_template_child("button_test"), TRUE);
  };
  business::ConnectionManager::get_singleton().open_private_async(
      copy,
      [this, done](const std::shared_ptr<vossa::foundation::AsyncResult<ConnectionPtr>>& result) {
        ConnectionPtr connection;
        try {
          connection = result->get();
        } catch (const Glib::Error& error) {
          done(Glib::ustring::compose(_("Open connection failed: %1"), error.what()));
          return;
        }
        // Opening can end without an exception and still give no usable connection, so the status
        // is checked as well.
        if (!connection || connection->get_status() != DBStatus::Opened) {
          done(_("Failed to open connection"));
          return;
        }
        // The test's own connection is closed on a worker; the answer comes back here.
        auto cancellable = m_cancellable;
        // Closing may wait for the server, which would freeze the window on the main loop. The
        // lambda's own reference keeps the connection alive until then.
        vossa::foundation::run_on_worker([connection, cancellable, done] {
          std::string text = _("Connection opened.");
          try {
            connection->close();
          } catch (const Glib::Error& error) {
            // A failure to close replaces the success text, so the user gets one answer for the
            // whole test.
            text = Glib::ustring::compose(_("Open connection failed: %1"), error.what());
          }
          vossa::foundation::invoke_on_main_loop([cancellable, done, text] {
            // The dialog may have gone while the worker was closing the connection; done uses it,
            // so the cancellable is asked first.
            if (!cancellable->is_cancelled()) done(text);
          });
        });
      },
      m_cancellable);
}

// Stores the form in the profile and writes the profile list. A failure is shown and leaves the
// dialog open with its rows intact, so the user can try again; success closes it.
void ConnectionDialog::button_save_clicked_handler() {
  if (!m_server) return;
  // Checked on a copy first, so a refused form leaves the profile untouched.
  auto check = m_server->clone();
  if (auto problem = save_setting_values(*check); !problem.empty()) {
    write_response(problem);
    return;
  }
  // The result is not looked at because the same rows have just passed the same checks on the
  // clone.
  save_setting_values(*m_server);
  // Has to come after the rows are copied, which puts plain secrets into the profile, and before
  // the list is saved.
  vossa::helpers::PasswordHelper::encrypt_password(*m_server);
  if (!m_servers) {
    show_error(_("Failed to save server list"), _("No saved profiles to add to."));
    return;
  }
  // When an earlier save failed, the profile is already in the list while m_is_new is still true;
  // the search by uuid keeps it from being added twice.
  if (m_is_new && !m_servers->find(m_server->get_uuid())) m_servers->append(m_server, "", "");
  try {
    m_servers->save();
  } catch (const Glib::Error& error) {
    show_error(_("Failed to save server list"), error.what());
    return;
  }
  // Cleared after the save has succeeded, so from here on the profile counts as an existing one.
  m_is_new = false;
  write_response(_("Connection Saved!"));
  close();
}

void ConnectionDialog::button_cancel_clicked_handler() { close(); }

}  // namespace orvandel::interface::setting
