#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interface/assistant/assistable_editor.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/objects/editors/object_editor.hpp"

namespace Gtk {
class Button;
class Paned;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaRoutine;
}

namespace orvandel::interface::objects {

class IMockable;

// The editor of one stored routine: the vendor's definition page names it (no prompt), the
// results book below the pages shows what a run gives. A body the server refuses leaves the
// routine as it was: where the server cannot replace a routine in one statement, the loaded one is
// made again.
class RoutineView : public ObjectEditor {
public:
  // Shows the results book when hidden, hides it when shown.
  void toggle_output();
  Gtk::Notebook& get_output() { return m_output; }
  widgets::ColorTextView& get_message() { return *m_message; }

protected:
  explicit RoutineView(const Glib::RefPtr<Gtk::Builder>& builder);

  std::string load_error_format() const override;
  std::string save_error_format() const override;
  std::optional<NamePrompt> name_prompt() const override { return std::nullopt; }
  // MySQL drops a routine before it makes it anew.
  std::vector<Undo> undo_plan() override;

  Gtk::Paned& m_paned;
  Gtk::Notebook& m_output;
  widgets::ColorTextView* m_message;
};

// A function or procedure editor: runs its body as SQL, and runs the saved routine with the test
// values of its parameters.
class ExecutableRoutineView : public RoutineView,
                              public contracts::IViewExecutable,
                              public assistant::AssistableEditor {
public:
  using Connection = ObjectEditor::Connection;

  ~ExecutableRoutineView() override;

  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;

  // Whether the routine is saved as shown: a test run runs what the server has.
  bool get_saved() const { return !get_object().empty() && !get_dirty(); }
  // Runs the routine with the parameters' test values (SELECT of a function, CALL of a procedure)
  // and shows what it gives. The editing copy is left as it was.
  void debug_with_parameters(vossa::foundation::AsyncCallback<void> callback = {});
  // The statement a test run sends.
  std::string make_caller();

  Connection get_connection() const override { return Worksheet::get_connection(); }
  Gtk::Paned& get_view_paned() override { return m_paned; }
  editor::CodeView& get_view_editor() override;
  // The body's editor, once its page is made.
  Gtk::Widget* get_default_focus() override;
  Gtk::Notebook& get_book_results() override { return m_output; }
  widgets::ColorTextView& get_view_message() override { return *m_message; }
  // A body run on its own reads its unqualified names in the routine's database.
  std::string get_run_database() const override { return get_database().empty() ? get_schema() : get_database(); }
  Exporters& get_exporters() override { return m_exporters; }
  // The AI answers go to the body editor and the message view.
  editor::CodeView& get_host_editor() override { return get_view_editor(); }
  widgets::ColorTextView& get_host_message() override { return *m_message; }

protected:
  explicit ExecutableRoutineView(const Glib::RefPtr<Gtk::Builder>& builder);
  void build_pages(const std::string& provider) override;
  virtual bool is_function() const = 0;
  // The body reads its parameters: they are declared from their test values where the server runs
  // a block of its own, elsewhere the saved routine runs with them, and the message page says so.
  void run_editor_text(const std::string& text, contracts::IViewExecutable::Callback<void> callback) override;

private:
  void update_debug();
  // A copy of the editing routine whose parameters carry their test values.
  std::shared_ptr<orvandel::model::meta::MetaRoutine> routine_with_values();

  Gtk::Button& m_button_debug;
  IMockable* m_definition = nullptr;
  std::unique_ptr<editor::CodeView> m_fallback;
  Exporters m_exporters;
};

class FunctionView : public ExecutableRoutineView {
public:
  FunctionView();

protected:
  MetaObjectPtr create_meta() const override;
  bool is_function() const override { return true; }
};

class ProcedureView : public ExecutableRoutineView {
public:
  ProcedureView();

protected:
  MetaObjectPtr create_meta() const override;
  bool is_function() const override { return false; }
};

// The editor of a loadable function: one definition page, nothing to run.
class ExternalView : public RoutineView {
public:
  ExternalView();

protected:
  MetaObjectPtr create_meta() const override;
  void build_pages(const std::string& provider) override;
};

}  // namespace orvandel::interface::objects
