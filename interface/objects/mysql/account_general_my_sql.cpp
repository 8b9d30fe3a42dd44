/*
 * Edits MySQL accounts: a shared base handles the user and host fields, a role page adds a flag to
 * it, and a user page adds login, password expiry, limit and TLS settings. Values travel from a
 * meta object into the widgets on load and back on save. Handlers that mark the page changed are
 * kept in a list and blocked while values are filled in, whereas those that refresh the display
 * stay active. The combo rows for policy and TLS work by position, so their lists must stay in
 * step with the value arrays.
 */
#include "interface/objects/mysql/account_general_my_sql.hpp"

#include <adwaita.h>

#include <giomm/simpleactiongroup.h>
#include <glibmm/ustring.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "marnel/meta/meta_relation.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/helpers/password_helper.hpp"
#include "vossa/helpers/string_helper.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::interface::objects::mysql {

using model::meta::MetaRelation;
using vossa::contracts::database::DbMetaType;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

// The index is the position in the policy row, so the string list given to that row in the
// constructor must keep this order: position 2 is "INTERVAL" in both.
const char* const policies[] = {"DEFAULT", "IMMEDIATE", "INTERVAL", "NEVER"};
// Same rule, but the row shows labels instead of these values: position 2 reads "SSL with X.509"
// and is stored as "X509".
const char* const ssl_types[] = {"NONE", "ANY", "X509", "SPECIFIED"};

// The comparison is exact, and -1 means the value is not in the array.
template <std::size_t N> int position_of(const char* const (&values)[N], const std::string& value) {
  for (std::size_t i = 0; i < N; ++i)
    if (value == values[i]) return static_cast<int>(i);
  return -1;
}

template <std::size_t N> std::string value_at(const char* const (&values)[N], AdwComboRow* row) {
  // A row without a selection reports GTK_INVALID_LIST_POSITION, the largest guint, which fails
  // the range test below and so reads as the first value.
  const guint position = adw_combo_row_get_selected(row);
  return position < N ? values[position] : values[0];
}

std::string editable_text(GtkWidget* row) { return gtk_editable_get_text(GTK_EDITABLE(row)); }

}  // namespace

// ---- account name -----------------------------------------------------------------------------------

AccountGeneralMySQL::AccountGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& group)
    : m_user(FormRows::entry(builder, "entry_row_user")), m_host(FormRows::entry(builder, "entry_row_host")) {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  watch(GTK_WIDGET(m_user), "text");
  watch(GTK_WIDGET(m_host), "text");
  auto actions = Gio::SimpleActionGroup::create();
  // The action takes a string parameter; an empty one stands for any host and becomes "%".
  actions->add_action_with_parameter("pattern", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& parameter) {
    const auto pattern = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
    set_host(pattern.empty() ? "%" : std::string(pattern));
  });
  insert_action_group(group, actions);
}

// Keeps the connection so that block can suspend it. A handler connected directly through
// on_notify is not in this list and keeps running while the page is blocked.
void AccountGeneralMySQL::watch(GtkWidget* widget, const char* property) {
  m_handlers.push_back(FormRows::on_notify(widget, property, [this] { make_dirty_and_event(); }));
}

// Blocking does not nest: a single block(false) releases the handlers however many times
// block(true) was called.
void AccountGeneralMySQL::block(bool blocked) {
  for (auto& handler : m_handlers) blocked ? handler.block() : handler.unblock();
}

std::string AccountGeneralMySQL::get_user() const { return vossa::helpers::StringHelper::trim(FormRows::text(m_user)); }

std::string AccountGeneralMySQL::get_host() const { return vossa::helpers::StringHelper::trim(FormRows::text(m_host)); }

void AccountGeneralMySQL::set_host(const std::string& host) { FormRows::set_text(m_host, host); }

void AccountGeneralMySQL::load(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  block(true);
  // Remembers a name that came without a host. "admin" is bare and shows an empty host row,
  // "admin@%" is not, and neither is the empty name of a new object.
  m_bare = !object->get_name().empty() && object->get_name().find('@') == std::string::npos;
  auto [user, host] = vossa::supports::database::SqlText::split_account(object->get_name());
  FormRows::set_text(m_user, user);
  FormRows::set_text(m_host, m_bare ? std::string() : host);
  block(false);
  m_dirty = false;
}

// For user "admin" loaded bare, an empty host row saves "admin" again, while typing "10.%" there
// saves "admin@10.%". User and host are trimmed by their getters first.
void AccountGeneralMySQL::save(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  // A role named without a host (as some servers name roles) keeps that name, and a role given
  // none is named so: "role@" would read as an account with an empty host.
  object->set_name((m_bare || m_role) && get_host().empty() ? get_user() : get_user() + "@" + get_host());
  m_dirty = false;
}

// The user name is trimmed, so blanks alone count as no name. m_dirty itself stays set, and the
// page reports its changes once a name is typed.
bool AccountGeneralMySQL::get_dirty() const { return !get_user().empty() && m_dirty; }

RoleGeneralMySQL::RoleGeneralMySQL()
    : Glib::ObjectBase("OrvandelRoleGeneralMySQL"),
      AccountGeneralMySQL(helpers::create_builder("/app/mysql/gtk/Objects/Role/MySQL/general.ui"), "role-mysql") {
  m_role = true;
}

// ---- user -------------------------------------------------------------------------------------------------

UserGeneralMySQL::UserGeneralMySQL()
    : UserGeneralMySQL(helpers::create_builder("/app/mysql/gtk/Objects/User/MySQL/general.ui")) {}

UserGeneralMySQL::UserGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelUserGeneralMySQL"),
      AccountGeneralMySQL(builder, "user-mysql"),
      m_plugin(FormRows::combo(builder, "combo_row_plugin")),
      m_password(helpers::get_widget<Gtk::Widget>(builder, "entry_row_password").gobj()),
      m_password2(helpers::get_widget<Gtk::Widget>(builder, "entry_row_password2").gobj()),
      m_policy(FormRows::combo(builder, "combo_row_policy")),
      m_interval_row(helpers::get_widget<Gtk::Widget>(builder, "row_interval").gobj()),
      m_interval(GTK_SPIN_BUTTON(helpers::get_widget<Gtk::Widget>(builder, "spin_row_interval").gobj())),
      m_ssl(FormRows::combo(builder, "combo_row_ssl")) {
  // The row shares m_plugins, which is still empty here; initialize_async fills it later and the
  // row follows.
  FormRows::set_model(m_plugin, m_plugins);
  FormRows::set_model(m_policy, Gtk::StringList::create({"DEFAULT", "IMMEDIATE", "INTERVAL", "NEVER"}));
  FormRows::set_model(
      m_ssl, Gtk::StringList::create({"No SSL", "SSL without X.509", "SSL with X.509", "SSL with X.509(specified)"}));
  // The first of each pair is the attribute name that load and save use, the second the widget's
  // id in the builder file.
  for (auto [key, id] :
       {std::pair{"MAX_QUERIES_PER_HOUR", "entry_limit_query"}, std::pair{"MAX_UPDATES_PER_HOUR", "entry_limit_update"},
        std::pair{"MAX_CONNECTIONS_PER_HOUR", "entry_limit_connection"},
        std::pair{"MAX_USER_CONNECTIONS", "entry_limit_user_connections"}})
    m_limits.emplace_back(key, GTK_SPIN_BUTTON(helpers::get_widget<Gtk::Widget>(builder, id).gobj()));
  for (auto [key, id] : {std::pair{"X509_ISSUER", "entry_row_issue"}, std::pair{"X509_SUBJECT", "entry_row_subject"},
                         std::pair{"X509_CIPHER", "entry_row_cipher"}})
    m_x509.emplace_back(key, FormRows::entry(builder, id));

  // An entry reports edits through "text" and a spin button through "value", so the property has
  // to be picked by widget.
  for (auto* widget : {m_password, GTK_WIDGET(m_interval)}) watch(widget, widget == m_password ? "text" : "value");
  for (auto& [key, spin] : m_limits) watch(GTK_WIDGET(spin), "value");
  for (auto& [key, row] : m_x509) watch(GTK_WIDGET(row), "text");
  watch(GTK_WIDGET(m_plugin), "selected");
  watch(GTK_WIDGET(m_policy), "selected");
  watch(GTK_WIDGET(m_ssl), "selected");
  watch(m_password2, "text");
  // Connected outside watch on purpose of staying active during a load: the kept plugin name is
  // dropped whenever the selection changes, which is why load assigns it after selecting.
  FormRows::on_notify(GTK_WIDGET(m_plugin), "selected", [this] { m_plugin_kept.clear(); });
  FormRows::on_notify(GTK_WIDGET(m_policy), "selected", [this] { update_visibility(); });
  FormRows::on_notify(GTK_WIDGET(m_ssl), "selected", [this] { update_visibility(); });
  FormRows::on_notify(m_password, "text", [this] { compare_passwords(); });
  FormRows::on_notify(m_password2, "text", [this] { compare_passwords(); });

  auto actions = Gio::SimpleActionGroup::create();
  actions->add_action_with_parameter("password", Glib::VARIANT_TYPE_INT32, [this](const Glib::VariantBase& parameter) {
    generate_password(Glib::VariantBase::cast_dynamic<Glib::Variant<gint32>>(parameter).get());
  });
  actions->add_action_with_parameter("pattern", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& parameter) {
    const auto pattern = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
    set_host(pattern.empty() ? "%" : std::string(pattern));
  });
  // Inserting a group under a name already used on the widget replaces the earlier one. The base
  // constructor has put its "pattern" group there, so "pattern" is defined again above, next to
  // "password".
  insert_action_group("user-mysql", actions);
  update_visibility();
}

void UserGeneralMySQL::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                        AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  WorkPage::initialize_async(conn, database, schema, {});
  // Stays blocked until the plugin list has arrived; the callback below resets the rows, releases
  // the handlers and clears the changed mark before it reports completion.
  block(true);
  std::vector<ListFill> fills;
  const std::string query = FormRows::first_query(*conn, DbMetaType::PLUGIN_AUTH);
  if (!query.empty()) fills.push_back({m_plugins, query, 0, true});
  fill_lists_async(std::move(fills), [this, callback] {
    adw_combo_row_set_selected(m_plugin, 0);
    adw_combo_row_set_selected(m_policy, 0);
    adw_combo_row_set_selected(m_ssl, 0);
    update_visibility();
    block(false);
    m_dirty = false;
    if (callback) callback(std::make_shared<AsyncResult<void>>());
  });
}

// Rows are only hidden here and keep their contents; save decides by the same two values which of
// them to write.
void UserGeneralMySQL::update_visibility() {
  gtk_widget_set_visible(m_interval_row, value_at(policies, m_policy) == "INTERVAL");
  const bool specified = value_at(ssl_types, m_ssl) == "SPECIFIED";
  for (auto& [key, row] : m_x509) gtk_widget_set_visible(GTK_WIDGET(row), specified);
}

void UserGeneralMySQL::compare_passwords() {
  const bool same = passwords_match();
  // The opposite class is removed first, so a row never shows both colours. Two empty passwords
  // match and show as success.
  for (auto* row : {m_password, m_password2}) {
    gtk_widget_remove_css_class(row, same ? "error" : "success");
    gtk_widget_add_css_class(row, same ? "success" : "error");
  }
}

bool UserGeneralMySQL::passwords_match() const { return editable_text(m_password) == editable_text(m_password2); }

std::string UserGeneralMySQL::get_password() const { return editable_text(m_password); }

void UserGeneralMySQL::set_password(const std::string& password, const std::string& confirmation) {
  // The comparison runs after each of the two changes, so the rows may show an error in between;
  // the second change settles it.
  gtk_editable_set_text(GTK_EDITABLE(m_password), password.c_str());
  gtk_editable_set_text(GTK_EDITABLE(m_password2), confirmation.c_str());
}

void UserGeneralMySQL::generate_password(int length) {
  // A length of zero or less falls back to 8 characters.
  const std::string password = vossa::helpers::PasswordHelper::generate_password(length > 0 ? length : 8);
  set_password(password, password);
}

void UserGeneralMySQL::select_policy(const std::string& value) {
  // An unknown value clears the selection rather than picking a wrong row; value_at then reads the
  // row as the first entry.
  const int position = position_of(policies, value);
  adw_combo_row_set_selected(m_policy, position < 0 ? GTK_INVALID_LIST_POSITION : static_cast<guint>(position));
}

void UserGeneralMySQL::select_ssl(const std::string& value) {
  const int position = position_of(ssl_types, value);
  adw_combo_row_set_selected(m_ssl, position < 0 ? GTK_INVALID_LIST_POSITION : static_cast<guint>(position));
}

// A key that is not among the limits changes nothing, and the spin button clamps the value to its
// own range.
void UserGeneralMySQL::set_limit(const std::string& key, double value) {
  for (auto& [name, spin] : m_limits)
    if (key == name) gtk_spin_button_set_value(spin, value);
}

void UserGeneralMySQL::load(const MetaObjectPtr& object) {
  auto user = std::dynamic_pointer_cast<MetaRelation>(object);
  g_return_if_fail(user != nullptr);
  AccountGeneralMySQL::load(object);
  // Needed again, because the base load has just released the handlers and the lines below would
  // mark the page changed.
  block(true);
  set_password(user->get_password(), user->get_password());
  // A plugin missing from the server's list cannot be selected, so its name is kept aside and save
  // writes it back. Without this, saving would lose the plugin of such an account.
  const std::string plugin = user->get_attribute_or("PLUGIN");
  if (plugin.empty()) adw_combo_row_set_selected(m_plugin, 0);
  else m_plugin_kept = FormRows::select(m_plugin, plugin) ? "" : plugin;
  const std::string policy = user->get_attribute_or("PASSWORD_POLICY", "DEFAULT");
  select_policy(policy);
  // The stored interval counts only under the "INTERVAL" policy; otherwise the spin button shows
  // 1. g_ascii_strtod reads the number the same way in every locale.
  gtk_spin_button_set_value(
      m_interval,
      policy == "INTERVAL" ? g_ascii_strtod(user->get_attribute_or("PASSWORD_INTERVAL", "1").c_str(), nullptr) : 1);
  for (auto& [key, spin] : m_limits)
    gtk_spin_button_set_value(spin, g_ascii_strtod(user->get_attribute_or(key, "0").c_str(), nullptr));
  const std::string ssl = user->get_attribute_or("SSL_TYPE", "NONE");
  select_ssl(ssl);
  // Under another SSL type the rows are emptied, so the values of a previously loaded user do not
  // linger.
  for (auto& [key, row] : m_x509) FormRows::set_text(row, ssl == "SPECIFIED" ? user->get_attribute_or(key) : "");
  // Called directly because "selected" and "text" notify only on a change, and the loaded values
  // may equal those already shown.
  update_visibility();
  compare_passwords();
  block(false);
  m_dirty = false;
}

void UserGeneralMySQL::save(const MetaObjectPtr& object) {
  auto user = std::dynamic_pointer_cast<MetaRelation>(object);
  g_return_if_fail(user != nullptr);
  AccountGeneralMySQL::save(object);
  // A password is taken as typed: blanks are part of it.
  user->set_password(get_password());
  // Uses the selected plugin, or the name kept by load when the list has no entry for it.
  user->set_attribute("PLUGIN", FormRows::selected_or(m_plugin, m_plugin_kept));
  const std::string policy = value_at(policies, m_policy);
  user->set_attribute("PASSWORD_POLICY", policy);
  // Under another policy the object's interval attribute is left untouched.
  if (policy == "INTERVAL")
    user->set_attribute("PASSWORD_INTERVAL", std::to_string(gtk_spin_button_get_value_as_int(m_interval)));
  for (auto& [key, spin] : m_limits) {
    gchar buffer[G_ASCII_DTOSTR_BUF_SIZE];
    // Formats with a decimal point in every locale, and "%.17g" adds no trailing zeros: 100 is
    // written as "100".
    user->set_attribute(key, g_ascii_formatd(buffer, sizeof buffer, "%.17g", gtk_spin_button_get_value(spin)));
  }
  const std::string ssl = value_at(ssl_types, m_ssl);
  user->set_attribute("SSL_TYPE", ssl);
  if (ssl == "SPECIFIED")
    for (auto& [key, row] : m_x509) user->set_attribute(key, vossa::helpers::StringHelper::trim(FormRows::text(row)));
  m_dirty = false;
}

}  // namespace orvandel::interface::objects::mysql
