#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "interface/helpers/foreign_widget.hpp"

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::contracts {
class ObjectPicker;
}

namespace orvandel::interface::dialogs {

// "Select object": the connection's databases and their tables, views and routines, each with a
// check box. "Save" emits "response" and closes; the caller reads the ticked objects then.
class ObjectDialog : public helpers::AdwWindowBase {
public:
  ObjectDialog();
  ~ObjectDialog() override;

  // Lists the databases (empty `database`) or the schemas of `database`.
  void initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection,
                  const std::string& database);
  // The ticked objects, also those inside groups folded again.
  std::vector<std::shared_ptr<orvandel::model::meta::MetaObject>> selected_objects();

  sigc::signal<void()>& signal_response() { return m_signal_response; }
  contracts::ObjectPicker& get_picker() { return *m_picker; }

  // "_Cancel" (closes) and "_Save" (emits `response`, then closes), end-aligned: the buttons of the
  // object choosing dialogs.
  static Gtk::Widget& cancel_save_row(Gtk::Window& dialog, sigc::signal<void()>& response);

private:
  // Owned here rather than by the box: its destructor must run to let go of its own child.
  std::unique_ptr<contracts::ObjectPicker> m_picker;
  sigc::signal<void()> m_signal_response;
};

}  // namespace orvandel::interface::dialogs
