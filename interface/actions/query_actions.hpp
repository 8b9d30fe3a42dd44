#pragma once

#include <functional>
#include <string>

#include <glibmm/variant.h>

#include "interface/actions/core/actions_base.hpp"

namespace Gtk {
class Widget;
}

namespace orvandel::interface::actions {

// The "query" action group: the commands of the SQL worksheet, acting on the current worksheet.
// Commands that need only the executable-view contract also serve the view and routine editors.
// The AI commands and the snippet command stay disabled until their dialogs and the assistant
// exist.
class QueryActions : public actions::core::ActionsBase {
public:
  QueryActions();

  // Where the commands find their worksheet: by default the main window's current worksheet.
  void set_target(std::function<Gtk::Widget*()> target) { m_target = std::move(target); }

private:
  Gtk::Widget* worksheet() const;
  void disable(const char* name);

  void action_sql_output();
  void action_sql_load();
  void action_sql_save();
  void action_sql_save_as();
  void action_sql_builder();
  void action_sql_beautify();
  void action_sql_minify();
  void action_sql_explain(const Glib::VariantBase& parameter);
  void action_sql_analyze();
  void action_sql_execute();
  void action_sql_orientation();

  std::function<Gtk::Widget*()> m_target;
};

}  // namespace orvandel::interface::actions
