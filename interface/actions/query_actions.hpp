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
class IAssistantable;
}  // namespace orvandel::interface::assistant

namespace orvandel::interface::contracts {
class IViewExecutable;
namespace ide {
class IWorksheet;
}
}  // namespace orvandel::interface::contracts

namespace orvandel::interface::objects {
class QueryView;
}

namespace orvandel::interface::actions {

// The "query" action group: the commands of the SQL worksheet, a page group. The view and routine
// editors carry one too, for the commands of the executable-view contract (run, stop, beautify,
// minify, snippet, chat); the worksheet's own commands are disabled there.
// Execute and the plans are insensitive while the page runs, Stop only then, and the worksheet's
// Save while it has nothing to save.
// The AI commands work on the editor's selection: four ask in the worksheet itself and put the
// answer's SQL in place of the selection, the others ask in the workspace's chat pane.
class QueryActions : public actions::core::ActionsBase {
public:
  // The workspace's chat pane, and how it is brought forward.
  struct PaneTarget {
    std::function<assistant::ChatPane*()> find;
    std::function<void()> show;
  };

  // Without a page: the group as the action manager lists it.
  explicit QueryActions(objects::QueryView* view = nullptr);
  // An editor that runs SQL; all are the same page, `assistable` when it asks the AI in place.
  QueryActions(contracts::IViewExecutable& view, contracts::ide::IWorksheet& page, Gtk::Widget& widget,
               assistant::IAssistantable* assistable = nullptr);

  // Where the chat commands find the chat pane (the composition root points them at the "assistant"
  // pane of the page's workspace); without one they do nothing.
  void set_pane_target(PaneTarget target) { m_pane_target = std::move(target); }

  // The prompts of the AI commands, before they are filled.
  static const char* prompt_of(const std::string& action);

private:
  void add_commands();
  // Execute, Stop, the plans and Save follow the page's run and its unsaved changes.
  void follow_runs();
  void show_state();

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

  PaneTarget m_pane_target;
  objects::QueryView* m_sheet = nullptr;
  contracts::IViewExecutable* m_view = nullptr;
  assistant::IAssistantable* m_assistable = nullptr;
  contracts::ide::IWorksheet* m_page = nullptr;
  Gtk::Widget* m_widget = nullptr;
};

}  // namespace orvandel::interface::actions
