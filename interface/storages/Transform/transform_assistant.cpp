/*
 * Runs a wizard for one of three jobs: a data transfer, a data synchronisation or a structure
 * synchronisation. The mode picks the engine and the middle pages, while the source, target and
 * output pages are common to them. Settings live in an option map under keys of the form "A|B|C",
 * and a profile is that map written as a flat JSON object of strings. Each side's connection sits
 * in a shared Hold, so a run that took keep_connections() is not cut off when the user picks
 * another connection. Changes of a side and of the options are announced by separate signals,
 * after the new state is in place.
 */
#include "interface/storages/Transform/transform_assistant.hpp"

#include <array>

#include <giomm/error.h>
#include <giomm/file.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <json-glib/json-glib.h>

#include "interface/business/connection_manager.hpp"
#include "interface/contracts/ide/iapplication.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/storages/Transform/connection_pages.hpp"
#include "interface/storages/Transform/objects_page.hpp"
#include "interface/storages/Transform/options_dialog.hpp"
#include "interface/storages/Transform/output_page.hpp"
#include "interface/storages/Transform/result_page.hpp"
#include "interface/storages/Transform/schema_page.hpp"
#include "interface/storages/Transform/script_page.hpp"
#include "interface/storages/Transform/summary_page.hpp"
#include "interface/storages/Transform/tables_page.hpp"
#include "marnel/meta/db_object.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/json_guard.hpp"
#include "vossa/transform/structure_synchronizer.hpp"
#include "vossa/transform/transfer.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace orvandel::interface::storages::transform {

namespace {

// Lets unique_ptr own json-glib objects, so that they are released on the paths that throw as
// well.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// The three parts of a composite key; false unless there are exactly three, none empty but the name.
bool split_key(const std::string& key, std::string& first, std::string& second, std::string& third) {
  // The cuts are at the first and the last bar, so a name with a bar in it stays whole:
  // "TABLE|a|b|KEYS" gives "TABLE", "a|b" and "KEYS".
  const auto a = key.find('|');
  if (a == std::string::npos) return false;
  const auto b = key.rfind('|');
  // With a single bar both searches find the same place, as in "OPTION|X", and there is no middle
  // part to take.
  if (b == a) return false;
  first = key.substr(0, a);
  second = key.substr(a + 1, b - a - 1);
  third = key.substr(b + 1);
  return !first.empty() && !third.empty();
}

helpers::FilePicker::Request profile_request(const TransformAssistant& wizard, bool save) {
  helpers::FilePicker::Request request(
      save ? helpers::FilePicker::Mode::SAVE : helpers::FilePicker::Mode::OPEN,
      save ? _("Save database transform profile") : _("Open database transform profile"), save ? _("Save") : _("Open"),
      {helpers::FilePicker::Filter(_("Database transform profile"), {"*.dts"})}, wizard.profile_folder());
  return request;
}

std::string with_suffix(std::string path) {
  // The length is tested first because size() - 4 would wrap around for a shorter path. "x"
  // becomes "x.dts", and "x.dts" stays as it is.
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".dts") != 0) path += ".dts";
  return path;
}

}  // namespace

// A side's connection, and whether the wizard holds it through the connection manager.
struct TransformAssistant::Hold {
  // Copying is ruled out because each copy would release the same connection in its destructor;
  // sharing goes through shared_ptr instead.
  Hold() = default;
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  Connection connection;
  bool held = false;
  ~Hold() {
    // A connection set with `held` false was not taken through the manager by the wizard, so it is
    // not given back here.
    if (held && connection) business::ConnectionManager::get_singleton().release(connection);
  }
};

TransformAssistant::TransformAssistant(TransformMode mode) : m_mode(mode) {
  set_default_size(800, 550);
  const auto options = get_shared_options();
  switch (mode) {
    case TransformMode::Transfer:
      set_caption(_("Data transfer"));
      m_transformer = vossa::transform::Transfer::create(options);
      break;
    case TransformMode::SynchronizeData:
      set_caption(_("Data synchronization"));
      m_transformer = vossa::transform::UserdataSynchronizer::create(options);
      break;
    case TransformMode::SynchronizeStructure:
      set_caption(_("Structure synchronization"));
      m_transformer = vossa::transform::StructureSynchronizer::create(options);
      break;
  }
  // Pages are made only when there is an engine. The mode's own pages go in between the target and
  // the output page, so the order of these calls is the order of the wizard's pages.
  if (m_transformer) {
    source_page = Gtk::make_managed<SourcePage>(*this);
    target_page = Gtk::make_managed<TargetPage>(*this);
    append_page(*source_page);
    append_page(*target_page);
    append_mode_pages();
    output_page = Gtk::make_managed<OutputPage>(*this);
    append_page(*output_page);
    source_page->initialize();
  }
  update_title();
}

TransformAssistant::~TransformAssistant() = default;

TransformAssistant* TransformAssistant::open(TransformMode mode, Gtk::Window* parent) {
  return helpers::present_owned(new TransformAssistant(mode), parent);
}

// Adds the pages that differ by mode. The page members of the other modes are not assigned here,
// so code shared between modes must not count on them.
void TransformAssistant::append_mode_pages() {
  switch (m_mode) {
    case TransformMode::Transfer:
      objects_page = Gtk::make_managed<ObjectsPage>(*this);
      summary_page = Gtk::make_managed<SummaryPage>(*this);
      append_page(*objects_page);
      append_page(*summary_page);
      break;
    case TransformMode::SynchronizeData:
      tables_page = Gtk::make_managed<TablesPage>(*this);
      result_page = Gtk::make_managed<ResultPage>(*this);
      script_page = Gtk::make_managed<ScriptPage>(*this);
      append_page(*tables_page);
      append_page(*result_page);
      append_page(*script_page);
      break;
    case TransformMode::SynchronizeStructure:
      schema_page = Gtk::make_managed<SchemaPage>(*this);
      script_page = Gtk::make_managed<ScriptPage>(*this);
      append_page(*schema_page);
      append_page(*script_page);
      break;
  }
}

// Null until a connection is set, and again after a null one is set, because set_side then leaves
// the side without a Hold.
TransformAssistant::Connection TransformAssistant::get_server_source() const {
  return m_source ? m_source->connection : nullptr;
}

TransformAssistant::Connection TransformAssistant::get_server_target() const {
  return m_target ? m_target->connection : nullptr;
}

// Replaces one side's connection. Dropping the old Hold releases its connection if no run shares
// it. The engine is told next and the signal goes out last, so listeners that ask the getters or
// the engine find the new connection.
void TransformAssistant::set_side(std::shared_ptr<Hold>& side, Connection connection, bool held, bool source) {
  // A run that still uses the old connection keeps its own share of the hold.
  side.reset();
  if (connection) {
    side = std::make_shared<Hold>();
    // Copied, not moved, since the engine is given the same connection further down.
    side->connection = connection;
    side->held = held;
  }
  if (m_transformer) {
    if (source) m_transformer->set_server_source(connection);
    else m_transformer->set_server_target(connection);
  }
  m_signal_notify.emit(source ? "server-source" : "server-target");
}

void TransformAssistant::set_server_source(Connection connection, bool held) {
  set_side(m_source, std::move(connection), held, true);
}

void TransformAssistant::set_server_target(Connection connection, bool held) {
  set_side(m_target, std::move(connection), held, false);
}

// The result bundles a share of both Holds behind an opaque pointer, so a caller can keep the
// connections without knowing the private type. While it lives, a later set_side drops only the
// wizard's own share; the connection is released when the last share goes.
std::shared_ptr<void> TransformAssistant::keep_connections() const {
  return std::make_shared<std::array<std::shared_ptr<Hold>, 2>>(
      std::array<std::shared_ptr<Hold>, 2>{m_source, m_target});
}

// Filters what load_profile takes over from a file. Which keys count depends on the mode, so a
// profile saved for one kind of job brings into another only the keys both understand.
bool TransformAssistant::knows_key(const std::string& key) const {
  std::string first, second, third;
  if (!split_key(key, first, second, third)) return false;
  if (first == "OPTION") {
    if (second == "SOURCE")
      return third == "PROVIDER" || third == "CHANNEL" || third == "DATABASE" || third == "SCHEMA";
    if (second == "TARGET") return third == "CHANNEL" || third == "DATABASE" || third == "SCHEMA";
    // PREVIEW is tested by itself, for data synchronisation only; the other names must be rows of
    // the options dialog's table for this mode.
    if (second == "RESULT") {
      if (third == "PREVIEW") return m_mode == TransformMode::SynchronizeData;
      for (const auto& row : OptionsDialog::table(m_mode))
        if (OptionsDialog::row_key(row) == third) return true;
      return false;
    }
    // A selection of the comparison pages.
    const auto kind = model::meta::db_object_from_string(second);
    // Keys such as "OPTION|TABLE|<source>" from the tables page arrive here. The kind must turn
    // back into the very same text, so a spelling that merely parses is refused. The third part is
    // an object's name and is not checked.
    return m_mode != TransformMode::Transfer && kind && model::meta::to_string(*kind) == second;
  }
  // The key and field mappings of a data synchronisation's table pairs.
  if (m_mode == TransformMode::SynchronizeData) return first == "TABLE" && (third == "KEYS" || third == "FIELDS");
  if (m_mode != TransformMode::Transfer) return false;
  // What is left is a transfer's setting for one object: its kind, its name, and one of the words
  // below. The name is again taken as it comes.
  const auto kind = model::meta::db_object_from_string(first);
  if (!kind || model::meta::to_string(*kind) != first) return false;
  static const std::array<const char*, 6> words{"MODE", "NAME", "FIELDS", "RECORDS", "BATCH", "VIEW2TABLE"};
  for (const char* word : words)
    if (third == word) return true;
  return false;
}

// Merges a profile into the current options: known keys are overwritten, and options the file does
// not mention keep their values. A missing or unreadable file throws before any option or the
// remembered file name has changed.
void TransformAssistant::load_profile(const std::string& filename) {
  if (!Glib::file_test(filename, Glib::FileTest::EXISTS)) throw Gio::Error(Gio::Error::NOT_FOUND, filename);
  std::unique_ptr<JsonParser, GObjectUnref> parser(json_parser_new());
  GError* error = nullptr;
  // The exception takes over the GError, so it is not freed here.
  if (!vossa::helpers::JsonGuard::load_file(parser.get(), filename, &error)) throw Glib::Error(error);
  // Remembered only once the file has parsed, because save() writes to this path without asking.
  m_profile_file = filename;
  auto& options = get_options();
  JsonNode* root = json_parser_get_root(parser.get());
  // An empty document has no root, and a root may be an array or a plain value; nothing is taken
  // over then, though the changed signal is still emitted.
  if (root && JSON_NODE_HOLDS_OBJECT(root)) {
    JsonObject* object = json_node_get_object(root);
    JsonObjectIter iter;
    const gchar* name = nullptr;
    JsonNode* node = nullptr;
    json_object_iter_init(&iter, object);
    while (json_object_iter_next(&iter, &name, &node)) {
      // Options are texts, so numbers, booleans, nulls, arrays and objects are passed over without
      // a warning.
      if (!JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) continue;
      if (!knows_key(name)) {
        vossa::foundation::LoggingService::warning(nullptr, "The profile's key is not known here: %s", name);
        continue;
      }
      options[name] = json_node_get_string(node);
    }
    // A data-sync profile saved before its run could go on past a failed table holds no value for
    // the switch: it keeps stopping there, rather than taking the default new profiles get.
    if (m_mode == TransformMode::SynchronizeData && !json_object_has_member(object, "OPTION|RESULT|CONTINUE")) {
      // The default is overridden only if the file holds at least one "OPTION|RESULT|" key. A
      // profile without any says nothing about result options, and the current value stays.
      bool saved_options = false;
      // The first loop has used up the iterator, so it is started afresh. Searching backwards from
      // position 0 can match only at the start, which makes the test below a prefix test.
      json_object_iter_init(&iter, object);
      while (json_object_iter_next(&iter, &name, &node))
        saved_options = saved_options || std::string(name).rfind("OPTION|RESULT|", 0) == 0;
      if (saved_options) options["OPTION|RESULT|CONTINUE"] = "false";
    }
  }
  m_signal_changed.emit();
}

// Writes every option as a string member, without the filter that loading applies. Throws
// Glib::Error when the file cannot be written.
void TransformAssistant::save_profile(const std::string& filename) const {
  std::unique_ptr<JsonBuilder, GObjectUnref> builder(json_builder_new());
  json_builder_begin_object(builder.get());
  for (const auto& [key, value] : get_options()) {
    json_builder_set_member_name(builder.get(), key.c_str());
    json_builder_add_string_value(builder.get(), value.c_str());
  }
  json_builder_end_object(builder.get());
  std::unique_ptr<JsonGenerator, GObjectUnref> generator(json_generator_new());
  JsonNode* root = json_builder_get_root(builder.get());
  json_generator_set_root(generator.get(), root);
  // The generator keeps its own copy of the tree, so the reference got from the builder is dropped
  // here.
  json_node_unref(root);
  json_generator_set_pretty(generator.get(), TRUE);
  json_generator_set_indent(generator.get(), 4);
  json_generator_set_indent_char(generator.get(), ' ');
  GError* error = nullptr;
  if (!json_generator_to_file(generator.get(), filename.c_str(), &error)) throw Glib::Error(error);
}

namespace {

// The application's document folder, or the user data directory when there is no application or it
// names no folder.
std::string data_folder() {
  const auto* app = contracts::ide::IApplication::get_default();
  std::string folder = app ? app->get_document() : std::string();
  return folder.empty() ? Glib::get_user_data_dir() : folder;
}

}  // namespace

std::string TransformAssistant::profile_folder() const {
  // One folder whatever the source: Load is offered before a source is chosen, and must find
  // what Save wrote after.
  return Glib::build_filename(data_folder(), "Profiles");
}

// Moves ".dts" files from the earlier folder into the common one and returns how many were moved.
// Once they have moved, further calls find nothing to do, so it can run before each load.
int TransformAssistant::adopt_earlier_profiles(const std::string& data_folder) {
  const std::string folder = Glib::build_filename(data_folder, "Profiles");
  int moved = 0;
  // MySQL is the one provider profiles were saved under.
  const std::string earlier = Glib::build_filename(data_folder, "MySQL", "Profiles");
  GDir* dir = g_dir_open(earlier.c_str(), 0, nullptr);
  // No earlier folder is the ordinary case and not worth a warning.
  if (!dir) return 0;
  // The new folder must exist before the renames below. One that is already there counts as
  // success; a new one is open to its owner only.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    g_dir_close(dir);
    return 0;
  }
  while (const char* name = g_dir_read_name(dir)) {
    if (!g_str_has_suffix(name, ".dts")) continue;
    const std::string from = Glib::build_filename(earlier, name);
    const std::string to = Glib::build_filename(folder, name);
    // A profile of the same name saved since is the newer one; the earlier stays where it was.
    if (!Glib::file_test(from, Glib::FileTest::IS_REGULAR) || Glib::file_test(to, Glib::FileTest::EXISTS)) continue;
    // A failed move is logged and the loop goes on, so one stubborn file does not hold back the
    // others.
    if (g_rename(from.c_str(), to.c_str()) == 0) {
      ++moved;
    } else {
      vossa::foundation::LoggingService::warning(nullptr, "Failed to move the profile %s: %s", from.c_str(),
                                                 g_strerror(errno));
    }
  }
  g_dir_close(dir);
  return moved;
}

void TransformAssistant::load() {
  const std::string folder = profile_folder();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    vossa::foundation::LoggingService::warning(nullptr, "Failed to load the profile: %s", g_strerror(errno));
    return;
  }
  // Done before the picker opens, so that profiles moved just now are already listed in its
  // folder.
  adopt_earlier_profiles(data_folder());
  helpers::FilePicker::open(this, profile_request(*this, false), [this](const helpers::FilePicker::Answer& answer) {
    using Outcome = helpers::FilePicker::Outcome;
    // A picker that failed is shown to the user in a message box; an answer without a chosen file,
    // tested next, is only logged.
    if (answer.outcome == Outcome::FAILED) {
      vossa::foundation::LoggingService::error(nullptr, "Failed to load the profile: %s", answer.message.c_str());
      dialogs::MessageBox::error(*this, _("Failed to load the profile"), answer.message);
      return;
    }
    if (answer.outcome != Outcome::CHOSEN) {
      vossa::foundation::LoggingService::warning(nullptr, "Failed to load the profile: %s", answer.message.c_str());
      return;
    }
    // Gio::Error derives from Glib::Error, so this one handler covers a missing file as well as
    // one that does not parse.
    try {
      load_profile(with_suffix(answer.file->get_path()));
    } catch (const Glib::Error& error) {
      vossa::foundation::LoggingService::warning(nullptr, "Failed to load the profile: %s", error.what());
    }
  });
}

// Writes straight back to the profile that was loaded; with none loaded, the user is asked for a
// file. An empty message from the prompt means success, so only other messages are logged.
void TransformAssistant::save() {
  if (m_profile_file.empty()) {
    save_prompt([this](const std::string& message) {
      if (!message.empty())
        vossa::foundation::LoggingService::warning(nullptr, "Failed to save the profile: %s", message.c_str());
    });
    return;
  }
  try {
    save_profile(m_profile_file);
  } catch (const Glib::Error& error) {
    vossa::foundation::LoggingService::warning(nullptr, "Failed to save the profile: %s", error.what());
  }
}

// `done` gets an empty text after a successful write, and the error's text when the folder cannot
// be made or the file cannot be written. It may itself be empty, hence the test before each call.
void TransformAssistant::save_prompt(std::function<void(const std::string& error)> done) {
  const std::string folder = profile_folder();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    if (done) done(g_strerror(errno));
    return;
  }
  // `done` is captured by value, so the callback has its own copy to call after this function has
  // returned.
  helpers::FilePicker::open(
      this, profile_request(*this, true), [this, done](const helpers::FilePicker::Answer& answer) {
        using Outcome = helpers::FilePicker::Outcome;
        if (answer.outcome == Outcome::FAILED) {
          vossa::foundation::LoggingService::error(nullptr, "Failed to save the profile: %s", answer.message.c_str());
          dialogs::MessageBox::error(*this, _("Failed to save the profile"), answer.message);
          return;
        }
        if (answer.outcome != Outcome::CHOSEN) return;
        try {
          save_profile(with_suffix(answer.file->get_path()));
          if (done) done({});
        } catch (const Glib::Error& error) {
          if (done) done(error.what());
        }
      });
}

}  // namespace orvandel::interface::storages::transform
