#pragma once

#include <cstddef>
#include <string>

#include <gtkmm/builder.h>

#include "interface/storages/base_page.hpp"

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
  // A data synchronisation's script longer than this is shown by its head; the whole is in a file.
  static constexpr std::size_t SHOWN_BYTES = 4 << 20;

  explicit ScriptPage(TransformAssistant& wizard);
  // The file of a long script goes with the page.
  ~ScriptPage() override;

  void initialize() override;
  // Asks the engine for the script off the main loop and shows it; an error box when it fails. A
  // data synchronisation writes its script to a file as it goes, and a long one is shown by its head
  // and where the whole is (get_script_file()).
  void generate();
  // The file that holds the whole script shown in part; empty when the page shows it all.
  const std::string& get_script_file() const { return m_script_file; }
  bool get_generating() const { return m_generating; }
  // The next showing generates again.
  void invalidate() { m_state = PageState::ORIGINAL; }

  editor::CodeView& editor;

private:
  ScriptPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);

  TransformAssistant& m_transform;
  bool m_generating = false;
  bool m_again = false;
  std::string m_script_file;
};

}  // namespace orvandel::interface::storages::transform
