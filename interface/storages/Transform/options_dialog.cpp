/*
 * Offers the switches of one transform mode and keeps their values in the wizard's option map. A
 * static row table per mode drives both paths: the defaults written without a window, and the
 * window with its groups and switches. Key rows pass only if the inspectors of source and target
 * both list them, so both connections should be set before either path runs. The window reads the
 * map once while it is built; changes stay in the widgets until Save writes them back under the
 * same keys.
 */
#include "interface/storages/Transform/options_dialog.hpp"

#include <algorithm>

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/switch.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"

namespace orvandel::interface::storages::transform {

namespace {

using vossa::contracts::database::DbMetaType;

// The defaults, the lookup of stored values and Save all build their map keys from this prefix,
// for example "OPTION|RESULT|BLOB". A change here also makes entries saved under the old prefix
// unreadable for the dialog.
const std::string RESULT = "OPTION|RESULT|";

// Order matters: a row belongs to the nearest GROUP row above it. The second column is the default
// as text. A group's "false" default says nothing about its rows: OTHERS is "false", yet
// DROP_OBJECT below it defaults to "true". N_ only marks the labels for translation; the
// constructor looks them up with _() when the window is built.
const std::vector<OptionsDialog::Row> TRANSFER = {
    {"GROUP:TABLE:true", "true", N_("Create table")},
    {"AUTOINC", "true", N_("Include auto increment")},
    {"CHARSET", "true", N_("Include charsets")},
    {"CHECK", "true", N_("Include checks")},
    {"ENGINE", "true", N_("Include engine type")},
    {"FOREIGN", "true", N_("Include foreign keys")},
    {"INDEX", "true", N_("Include indexes")},
    {"OPTION", "true", N_("Include table options")},
    {"PARTITION", "true", N_("Include partitions")},
    {"PRIMARY", "true", N_("Include primary keys")},
    {"TRIGGER", "true", N_("Include triggers")},
    {"UNIQUE", "true", N_("Include Uniques")},
    {"GROUP:RECORD:true", "true", N_("Create records")},
    {"BLOB", "true", N_("Use hex format for BLOB")},
    {"INSERT", "true", N_("Use complete insert statements")},
    {"LOCK_TARGET", "true", N_("Lock target tables")},
    {"TRANSACTION", "true", N_("Use transaction")},
    {"GROUP:OTHERS:false", "false", N_("Other options")},
    {"CONTINUE", "false", N_("Continue on error")},
    {"CREATE_DATABASE", "false", N_("Create database")},
    {"CREATE_SCHEMA", "false", N_("Create schema")},
    {"DEFINER", "false", N_("Include definer")},
    {"DROP_OBJECT", "true", N_("Drop target objects before creating them")},
    {"LOCK_SOURCE", "false", N_("Lock source tables")},
};

// Shares many keys with TRANSFER, but the defaults are its own: DEFINER is "true" here and "false"
// there. Only TABLE has a group switch, so the rows under OTHERS and METHOD are switched one by
// one.
const std::vector<OptionsDialog::Row> STRUCTURE = {
    {"GROUP:TABLE:true", "true", N_("Compare tables")},
    {"AUTOINC", "true", N_("Compare auto increment")},
    {"CHARSET", "true", N_("Compare charsets")},
    {"CHECK", "true", N_("Compare checks")},
    {"ENGINE", "true", N_("Compare engine type")},
    {"FOREIGN", "true", N_("Compare foreign keys")},
    {"INDEX", "true", N_("Compare indexes")},
    {"OPTION", "true", N_("Compare table options")},
    {"PARTITION", "true", N_("Compare partitions")},
    {"PRIMARY", "true", N_("Compare primary keys")},
    {"TRIGGER", "true", N_("Compare triggers")},
    {"UNIQUE", "true", N_("Compare Uniques")},
    {"GROUP:OTHERS:false", "false", N_("Other components")},
    {"DEFINER", "true", N_("Include definer")},
    {"EVENT", "true", N_("Compare events")},
    {"FUNCTION", "true", N_("Compare functions")},
    {"VIEW", "true", N_("Compare views")},
    {"GROUP:METHOD:false", "false", N_("Compare method")},
    {"IDENTIFIER", "true", N_("Compare sensitive")},
};

// No group here ends in ":true", so the window shows plain headings and no switch depends on
// another. CONTINUE defaults to "true", unlike in TRANSFER.
const std::vector<OptionsDialog::Row> DATA = {
    {"GROUP:RECORD:false", "false", N_("Statement options")},
    {"DELETE", "true", N_("Delete records")},
    {"INSERT", "true", N_("Insert records")},
    {"UPDATE", "true", N_("Update records")},
    {"GROUP:OTHERS:false", "false", N_("Other options")},
    {"CONTINUE", "true", N_("Continue with the next table when one fails")},
    {"DISABLE_TRIGGERS", "false", N_("Disable target triggers during the run (other sessions wait)")},
};

// Must choose in step with OptionsDialog::table(), including the fallback to transfer. Otherwise
// the rows of one mode would be checked against the support list of another.
DbMetaType inspector_kind(TransformMode mode) {
  switch (mode) {
    case TransformMode::SynchronizeStructure: return DbMetaType::SYNC_STRUCTURE;
    case TransformMode::SynchronizeData: return DbMetaType::SYNC_DATA;
    default: return DbMetaType::SYNC_TRANSFER;
  }
}

// A missing connection or a missing inspector gives an empty list, which supported() then treats
// as a side that supports no key.
std::vector<std::string> support_of(const TransformAssistant::Connection& connection, DbMetaType kind) {
  auto inspector = connection ? connection->inspector() : nullptr;
  return inspector ? inspector->support(kind) : std::vector<std::string>{};
}

// One matching entry is enough. The group defaults are written even when no connection is set, so
// after make_options_as_default() this is true, and outside data synchronisation the constructor
// then reads a missing key as off.
bool has_results(const TransformAssistant& wizard) {
  const auto& options = wizard.get_options();
  return std::any_of(options.begin(), options.end(),
                     [](const auto& entry) { return entry.first.find(RESULT) != std::string::npos; });
}

}  // namespace

// Returns a reference to a constant of this file, so callers can loop over the rows without a
// copy, and the row pointers stay valid while the program runs.
const std::vector<OptionsDialog::Row>& OptionsDialog::table(TransformMode mode) {
  switch (mode) {
    case TransformMode::SynchronizeStructure: return STRUCTURE;
    case TransformMode::SynchronizeData: return DATA;
    default: return TRANSFER;
  }
}

// Searching backwards from position 0 can match only at the very start, which makes this a prefix
// test.
bool OptionsDialog::is_group(const Row& row) { return std::string(row.key).rfind("GROUP:", 0) == 0; }

// The name starts at index 6, right after "GROUP:", and ends before the next colon. For
// "GROUP:TABLE:true" that colon is at 11, so five characters are taken: "TABLE". Without a second
// colon the rest of the key is the name.
std::string OptionsDialog::row_key(const Row& row) {
  const std::string key = row.key;
  if (!is_group(row)) return key;
  const auto end = key.find(':', 6);
  return key.substr(6, end == std::string::npos ? std::string::npos : end - 6);
}

// Takes the intersection of both support lists in table order. If one side lists INDEX and CHECK
// and the other only INDEX, the result is INDEX alone. Group rows are skipped because they are
// headings that no inspector is asked about.
std::vector<std::string> OptionsDialog::supported(const TransformAssistant& wizard) {
  const auto kind = inspector_kind(wizard.get_mode());
  const auto source = support_of(wizard.get_server_source(), kind);
  const auto target = support_of(wizard.get_server_target(), kind);
  std::vector<std::string> keys;
  for (const auto& row : table(wizard.get_mode())) {
    if (is_group(row)) continue;
    const std::string key = row.key;
    if (std::find(source.begin(), source.end(), key) != source.end() &&
        std::find(target.begin(), target.end(), key) != target.end())
      keys.push_back(key);
  }
  return keys;
}

void OptionsDialog::make_options_as_default(TransformAssistant& wizard) {
  // Keys already set (by the user or a profile) stay; the others get their defaults, so that once
  // both sides are chosen every key has a value whether or not the dialog was opened.
  const auto keys = supported(wizard);
  auto& options = wizard.get_options();
  for (const auto& row : table(wizard.get_mode())) {
    // Groups bypass the support test and are stored by bare name: GROUP:OTHERS:false becomes
    // "OPTION|RESULT|OTHERS" = "false". It is emplace() that leaves an existing entry untouched;
    // an assignment through operator[] would overwrite the user's choice.
    const std::string key = row_key(row);
    if (is_group(row) || std::find(keys.begin(), keys.end(), key) != keys.end())
      options.emplace(RESULT + key, row.value);
  }
}

// Creates the builder and hands it on, because the client box, the root and the buttons must all
// come from one loaded definition.
OptionsDialog::OptionsDialog(TransformAssistant& wizard)
    : OptionsDialog(wizard, helpers::create_builder("/app/gtk/Storages/Transform/options.ui")) {}

OptionsDialog::OptionsDialog(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelTransformOptionsDialog"),
      m_wizard(wizard),
      m_client(helpers::get_widget<Gtk::Box>(builder, "client")) {
  set_content(helpers::get_widget<Gtk::Widget>(builder, "root"));
  set_title(_("Options"));
  // Tall enough for every data-sync switch without scrolling.
  set_default_size(360, 560);
  set_modal(true);
  set_resizable(true);
  helpers::get_widget<Gtk::Button>(builder, "button_save")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &OptionsDialog::button_save_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_cancel")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &OptionsDialog::button_cancel_clicked_handler));

  const bool results = has_results(wizard);
  const auto keys = supported(wizard);
  // Held by reference and only read here: building the window adds no entry to the map.
  const auto& options = wizard.get_options();
  // The data synchroniser reads a key the map lacks as its default; the switch shows what it reads.
  const bool defaults = !results || wizard.get_mode() == TransformMode::SynchronizeData;
  // A stored value wins, and anything other than "true" counts as off. Without one the answer
  // depends on defaults: in transfer mode with some results stored, a missing LOCK_TARGET gives
  // false although its default is "true"; in data mode a missing DELETE gives true.
  auto active = [&](const Row& row) {
    auto found = options.find(RESULT + row_key(row));
    if (found != options.end()) return found->second == "true";
    return defaults && std::string(row.value) == "true";
  };
  AdwPreferencesGroup* group = nullptr;
  Gtk::Switch* group_switch = nullptr;
  for (const auto& row : table(wizard.get_mode())) {
    const std::string key = row_key(row);
    if (is_group(row)) {
      group = ADW_PREFERENCES_GROUP(adw_preferences_group_new());
      adw_preferences_group_set_title(group, _(row.label));
      // The box takes ownership of the new group, so the plain pointer stays usable for the rows
      // added to it below.
      m_client.append(*Glib::wrap(GTK_WIDGET(group)));
      // Cleared for each group, so that rows under a heading without a switch are not bound to the
      // switch of the group before.
      group_switch = nullptr;
      if (std::string(row.key).ends_with(":true")) {
        group_switch = Gtk::make_managed<Gtk::Switch>();
        group_switch->set_name(key);
        group_switch->set_valign(Gtk::Align::CENTER);
        group_switch->set_active(active(row));
        adw_preferences_group_set_header_suffix(group, GTK_WIDGET(group_switch->gobj()));
        m_switches.push_back(group_switch);
      }
      continue;
    }
    // An unsupported row gets no switch and so never enters m_switches; Save then leaves a value
    // already stored for it as it is. The test on group covers a table that would start with a
    // plain key.
    if (!group || std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
    auto* item = Gtk::make_managed<Gtk::Switch>();
    // The widget name carries the key to the save handler, which has no other link from a switch
    // to its row.
    item->set_name(key);
    item->set_valign(Gtk::Align::CENTER);
    item->set_active(active(row));
    if (group_switch)
      // Switching a group off switches its rows off; each row can still be switched back on alone.
      g_object_bind_property(group_switch->gobj(), "active", item->gobj(), "active", G_BINDING_SYNC_CREATE);
    auto* action = ADW_ACTION_ROW(adw_action_row_new());
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(action), _(row.label));
    adw_preferences_row_set_title_selectable(ADW_PREFERENCES_ROW(action), TRUE);
    adw_action_row_set_icon_name(action, "preferences-other-symbolic");
    adw_action_row_add_suffix(action, GTK_WIDGET(item->gobj()));
    // Makes a click anywhere on the row toggle the switch.
    adw_action_row_set_activatable_widget(action, GTK_WIDGET(item->gobj()));
    adw_preferences_group_add(group, GTK_WIDGET(action));
    m_switches.push_back(item);
  }
}

void OptionsDialog::button_save_clicked_handler() {
  auto& options = m_wizard.get_options();
  // Group switches are in the list too, so TABLE is written next to its rows. Groups without a
  // switch are not, and their entries keep what the map held.
  for (auto* item : m_switches) options[RESULT + item->get_name()] = item->get_active() ? "true" : "false";
  close();
}

// The map has not been touched since the window was built, so closing is enough to drop the
// changes.
void OptionsDialog::button_cancel_clicked_handler() { close(); }

}  // namespace orvandel::interface::storages::transform
