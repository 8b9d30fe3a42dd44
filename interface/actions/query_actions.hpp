#pragma once

#include <functional>
#include <string>

#include <glibmm/variant.h>

#include "interface/actions/core/actions_base.hpp"

namespace Gtk {
class Widget;
}

namespace orvandel::interface::assistant {
class ChatPane;
}

namespace orvandel::interface::actions {

// The "query" action group: the commands of the SQL worksheet, acting on the current worksheet.
// Commands that need only the executable-view contract also serve the view and routine editors.
// The AI commands work on the editor's selection: four ask in the worksheet itself and put the
// answer's SQL in place of the selection, the others ask in the workspace's chat pane.
class QueryActions : public actions::core::ActionsBase {
public:
  // The workspace's chat pane, and how it is brought forward.
  struct PaneTarget {
    std::function<assistant::ChatPane*()> find;
    std::function<void()> show;
  };

  QueryActions();

  // Where the commands find their worksheet: by default the main window's current worksheet.
  void set_target(std::function<Gtk::Widget*()> target) { m_target = std::move(target); }
  // Where the chat commands find the chat pane: by default the current workspace's "assistant" pane.
  void set_pane_target(PaneTarget target) { m_pane_target = std::move(target); }

  // The prompts of the AI commands, before they are filled.
  static const char* prompt_of(const std::string& action);

private:
  Gtk::Widget* worksheet() const;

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
  void action_sql_snippet();
  void action_sql_stop();
  void action_sql_orientation();
  // text2sql, translate, format, compact: the answer replaces the selection.
  void action_ai_in_view(const std::string& action);
  // fixcode, diagnose, generate, and session without a question.
  void action_ai_chat(const std::string& action);
  PaneTarget pane_target() const;

  std::function<Gtk::Widget*()> m_target;
  PaneTarget m_pane_target;
};

}  // namespace orvandel::interface::actions
