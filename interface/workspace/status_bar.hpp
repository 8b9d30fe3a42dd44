#pragma once

#include <libpanel.h>

#include <gtkmm/label.h>
#include <sigc++/connection.h>

namespace Gtk {
class Box;
class Entry;
class MenuButton;
class ToggleButton;
}  // namespace Gtk
namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::workspace {

class Workspace;

// The workspace's status bar: the buttons that show and hide the side docks, the message of the
// page in front, and the controls of its editor (language, encoding, line ending, wrap,
// indentation, position), rewritten from the page in front twice a second.
class StatusBar {
public:
  // Appends the bar to `root`; its dock buttons follow `dock`.
  StatusBar(Workspace& workspace, Gtk::Box& root, PanelDock* dock);

  Gtk::Widget& get_widget() { return *m_bar; }
  Gtk::Label& get_client_message() { return *m_client_message; }
  // The indentation button's label from the editor's tab and indent widths.
  void update_indent_style_label(editor::CodeView& view);
  // Rewrites the bar from the page in front.
  bool update();
  void stop() { m_timer.disconnect(); }

private:
  void build_editor_controls(GtkWidget* bar);
  void editor_menu_opened(Gtk::MenuButton& button);

  Workspace& m_workspace;
  PanelDock* m_dock;
  Gtk::Widget* m_bar = nullptr;
  Gtk::Label* m_client_message = nullptr;
  Gtk::ToggleButton* m_dock_left = nullptr;
  Gtk::ToggleButton* m_dock_right = nullptr;
  Gtk::MenuButton* m_editor_language = nullptr;
  Gtk::MenuButton* m_editor_encoding = nullptr;
  Gtk::MenuButton* m_editor_line_ending = nullptr;
  Gtk::ToggleButton* m_editor_word_wrap = nullptr;
  Gtk::MenuButton* m_editor_indentation = nullptr;
  Gtk::MenuButton* m_editor_position = nullptr;
  Gtk::Entry* m_editor_position_entry = nullptr;
  sigc::connection m_timer;
};

}  // namespace orvandel::interface::workspace
