#pragma once

#include <gtkmm/box.h>

namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::builder {

// A code editor without line numbers in a scrolled window, for showing a statement beside a form.
class StatementView : public Gtk::Box {
public:
  StatementView();

  editor::CodeView& get_editor() { return *m_editor; }

private:
  editor::CodeView* m_editor = nullptr;
};

}  // namespace orvandel::interface::builder
