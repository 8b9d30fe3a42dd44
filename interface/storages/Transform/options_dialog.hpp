#pragma once

#include <string>
#include <vector>

#include <gtkmm/builder.h>

#include "interface/helpers/foreign_widget.hpp"

namespace Gtk {
class Box;
class Switch;
}  // namespace Gtk

namespace orvandel::interface::storages::transform {

class TransformAssistant;
enum class TransformMode;

// The option switches of a transform wizard, stored as "OPTION|RESULT|<KEY>" = "true"/"false". The
// table of the wizard's mode drives both the window and the defaults; a row that the inspector of
// either connection does not support is left out of both.
class OptionsDialog : public helpers::AdwWindowBase {
public:
  // A table row: "GROUP:<NAME>:<flag>" opens a group (with its own switch when the flag is "true"),
  // any other key is a switch of the group above.
  struct Row {
    const char* key;
    const char* value;
    const char* label;
  };

  explicit OptionsDialog(TransformAssistant& wizard);

  // The rows of the mode; the transfer table for any other value.
  static const std::vector<Row>& table(TransformMode mode);
  // The switch name of a row: the group's NAME, or the key itself.
  static std::string row_key(const Row& row);
  static bool is_group(const Row& row);
  // The key rows of the wizard's mode that both connections support (none without both).
  static std::vector<std::string> supported(const TransformAssistant& wizard);
  // Writes the default of every group and every supported row whose key is not set yet.
  static void make_options_as_default(TransformAssistant& wizard);

  // Writes every switch shown and closes; Cancel only closes.
  void button_save_clicked_handler();
  void button_cancel_clicked_handler();

  // The switches shown, each named after its key.
  const std::vector<Gtk::Switch*>& get_switches() const { return m_switches; }

private:
  OptionsDialog(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);

  TransformAssistant& m_wizard;
  Gtk::Box& m_client;
  std::vector<Gtk::Switch*> m_switches;
};

}  // namespace orvandel::interface::storages::transform
