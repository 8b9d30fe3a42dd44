#pragma once

#include <cstddef>
#include <string>

#include <gtkmm/builder.h>
#include <gtkmm/button.h>

#include "interface/storages/base_page.hpp"
#include "vossa/transform/deploy_script.hpp"

namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::storages::transform {

class TransformAssistant;

// The statements a synchronisation would run on the target, shown before anything runs. They are
// generated when the page is shown while not yet completed, and again after a profile load; a page
// whose choices changed behind it asks for a new generation with invalidate().
class ScriptPage : public BasePage {
public:
  // A script longer than this is shown without highlighting.
  static constexpr std::size_t PLAIN_BYTES = 512 * 1024;
  // A data synchronisation's script longer than this is shown by its head; the whole is written to a
  // file when the user asks for it (Write script).
  static constexpr std::size_t SHOWN_BYTES = vossa::transform::DeployScript::SHOWN_BYTES;

  explicit ScriptPage(TransformAssistant& wizard);
  // Removes the script it wrote: the cache folder keeps none past the wizard.
  ~ScriptPage() override;

  void initialize() override;
  // Asks the engine for the script off the main loop and shows it; an error box when it fails. A
  // long data synchronisation's script is generated only as far as it is shown, with a note that
  // Write script writes the whole.
  void generate();
  // Writes the whole script shown in part to a file of the cache folder off the main loop, and says
  // where it is (get_script_file()).
  void write_script();
  // The file that holds the whole script shown in part; empty until it is written.
  const std::string& get_script_file() const { return m_script_file; }
  bool get_generating() const { return m_generating; }
  // The next showing generates again.
  void invalidate() { m_state = PageState::ORIGINAL; }

  editor::CodeView& editor;
  // Shown while the page shows a part of the script.
  Gtk::Button& button_write;

private:
  ScriptPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  void show_text(const std::string& text);
  // Shows `note` after the head in place of the one shown.
  void show_note(const std::string& note);

  TransformAssistant& m_transform;
  bool m_generating = false;
  bool m_again = false;
  std::string m_script_file;
  // The part shown of a script shown in part; empty when it is shown whole.
  std::string m_head;
  // What follows the head on the page.
  std::string m_note;
};

}  // namespace orvandel::interface::storages::transform
