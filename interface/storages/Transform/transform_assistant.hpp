#pragma once

#include <functional>
#include <memory>
#include <string>

#include <sigc++/signal.h>

#include "interface/storages/assistant.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}
namespace orvandel::vossa::transform {
class ITransform;
}

namespace orvandel::interface::storages::transform {

class ObjectsPage;
class ResultPage;
class SchemaPage;
class ScriptPage;
class TablesPage;
class OutputPage;
class SourcePage;
class SummaryPage;
class TargetPage;

enum class TransformMode { Transfer = 0, SynchronizeData = 1, SynchronizeStructure = 2 };

// One wizard for three jobs between two saved connections: transfer, data synchronisation and
// structure synchronisation. The mode fixes the pages, the caption and the engine; the engine keeps
// the wizard's own option map, so whatever a page writes later is what it reads.
//
// Connections come from the connection manager and are shared with every other holder: the wizard
// gives its holds back when it drops a connection, and never closes one. A run that outlives the
// dialog keeps the holds (keep_connections) until it ends.
class TransformAssistant : public Assistant {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  using Engine = std::shared_ptr<vossa::transform::ITransform>;

  explicit TransformAssistant(TransformMode mode);
  ~TransformAssistant() override;

  // Presents a new wizard over `parent`; it deletes itself when closed. Needs no workspace: the
  // user picks both connections inside.
  static TransformAssistant* open(TransformMode mode, Gtk::Window* parent);

  TransformMode get_mode() const { return m_mode; }
  // Null for a mode outside the enumeration.
  const Engine& get_transformer() const { return m_transformer; }
  Connection get_server_source() const;
  Connection get_server_target() const;
  // Sets the side's connection, on the engine too, and emits signal_notify. With `held` the
  // connection is a hold of the connection manager, given back when the wizard drops it.
  void set_server_source(Connection connection, bool held = false);
  void set_server_target(Connection connection, bool held = false);
  // Keeps both sides' holds for as long as the returned token lives.
  std::shared_ptr<void> keep_connections() const;

  // Emitted after a profile was read into the option map; pages restore their widgets on it.
  sigc::signal<void()>& signal_changed() { return m_signal_changed; }
  // "server-source" or "server-target" after the side's connection was set.
  sigc::signal<void(const std::string&)>& signal_notify() { return m_signal_notify; }

  // Whether the option map of this mode has a place for `key`; a profile sets no other key.
  bool knows_key(const std::string& key) const;

  // The profile last loaded; empty when none.
  const std::string& get_profile_file() const { return m_profile_file; }
  // Reads a profile into the option map (only the keys the wizard knows) and emits signal_changed.
  // Throws Glib::Error: a missing file (G_IO_ERROR_NOT_FOUND), a parse failure. The path is
  // remembered only once the file parsed.
  void load_profile(const std::string& filename);
  // Writes the whole option map; throws the write's Glib::Error.
  void save_profile(const std::string& filename) const;
  // The folder the profile pickers open: "Profiles" in the user data folder.
  std::string profile_folder() const;
  // Moves the profiles an earlier version kept in "<provider>/Profiles" of `data_folder` into its
  // "Profiles", each only where no profile of that name is; the number moved.
  static int adopt_earlier_profiles(const std::string& data_folder);

  // The flows behind the pages' buttons; they report their own failures.
  void load();
  // Saves to the loaded profile, or asks for a file when there is none.
  void save();
  // Asks for a file and saves there; `done` gets the failure's message (empty on success or when
  // the user dismissed the picker).
  void save_prompt(std::function<void(const std::string& error)> done = {});

  SourcePage* source_page = nullptr;
  TargetPage* target_page = nullptr;
  ObjectsPage* objects_page = nullptr;
  SummaryPage* summary_page = nullptr;
  OutputPage* output_page = nullptr;
  SchemaPage* schema_page = nullptr;
  ScriptPage* script_page = nullptr;
  TablesPage* tables_page = nullptr;
  ResultPage* result_page = nullptr;

private:
  struct Hold;

  // The pages between the target page and the output page.
  void append_mode_pages();
  void set_side(std::shared_ptr<Hold>& side, Connection connection, bool held, bool source);

  TransformMode m_mode;
  Engine m_transformer;
  std::shared_ptr<Hold> m_source;
  std::shared_ptr<Hold> m_target;
  std::string m_profile_file;
  sigc::signal<void()> m_signal_changed;
  sigc::signal<void(const std::string&)> m_signal_notify;
};

}  // namespace orvandel::interface::storages::transform
