#pragma once

#include <optional>
#include <string>

#include "interface/assistant/assistable_editor.hpp"
#include "interface/contracts/irecoverable.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/objects/editors/object_editor.hpp"
#include "interface/objects/pages/work_page.hpp"

namespace Gtk {
class Paned;
}

namespace orvandel::interface::objects {

// The SELECT text of a view in a code editor, above a results book in which the text runs as a
// data preview.
class ViewDefinition : public WorkPage {
public:
  ViewDefinition();

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

  editor::CodeView& get_editor() { return *m_editor; }
  Gtk::Paned& get_paned() { return *m_paned; }
  Gtk::Notebook& get_book() { return *m_book; }
  widgets::ColorTextView& get_message() { return *m_message; }

private:
  Gtk::Paned* m_paned;
  editor::CodeView* m_editor;
  Gtk::Notebook* m_book;
  widgets::ColorTextView* m_message;
  bool m_showing = false;
};

// The editor of one view: the definition (run as a data preview, or made with the query builder),
// the vendor's options and the DDL preview. A new view's name is asked for when it is saved; the
// unsaved definition is backed up when the workspace closes.
class StandardView : public ObjectEditor,
                     public contracts::IViewExecutable,
                     public contracts::IRecoverable,
                     public assistant::AssistableEditor {
public:
  using Connection = ObjectEditor::Connection;

  StandardView();
  ~StandardView() override;

  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;

  ViewDefinition& get_definition() { return *m_definition; }
  // The definition's editor, once its page is made.
  Gtk::Widget* get_default_focus() override;
  // Shows the results when hidden, hides them when shown.
  void toggle_output();

  Connection get_connection() const override { return Worksheet::get_connection(); }
  Gtk::Paned& get_view_paned() override { return m_definition->get_paned(); }
  editor::CodeView& get_view_editor() override { return m_definition->get_editor(); }
  Gtk::Notebook& get_book_results() override { return m_definition->get_book(); }
  widgets::ColorTextView& get_view_message() override { return m_definition->get_message(); }
  // The definition's unqualified names are the view's database's, whatever the session's is.
  std::string get_run_database() const override { return get_database().empty() ? get_schema() : get_database(); }
  Exporters& get_exporters() override { return m_exporters; }
  // The AI answers go to the definition page's editor and message view.
  editor::CodeView& get_host_editor() override { return m_definition->get_editor(); }
  widgets::ColorTextView& get_host_message() override { return m_definition->get_message(); }
  // The page of the definition's results book in front; null before the pages are built.
  Gtk::Widget* get_active();
  // The cursor's offset in the definition; setting it moves the cursor there.
  int get_position() const;
  void set_position(int offset);

  // The definition goes to a new "orvandel-view-MMDDHHMMSS.sql" in `auto_save_path`.
  void backup_async(const std::string& auto_save_path, vossa::foundation::AsyncCallback<std::string> callback) override;
  std::string backup_finish(const std::shared_ptr<vossa::foundation::AsyncResult<std::string>>& result) override;
  // Waits until the view is read from the server, so that the backup is not overwritten by it.
  void restore_async(const std::string& filename, bool dirty, vossa::foundation::AsyncCallback<void> callback) override;
  void restore_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;

protected:
  MetaObjectPtr create_meta() const override;
  void build_pages(const std::string& provider) override;
  std::string load_error_format() const override;
  std::string save_error_format() const override;
  std::optional<NamePrompt> name_prompt() const override;

private:
  explicit StandardView(const Glib::RefPtr<Gtk::Builder>& builder);
  void restore_now(const std::string& filename, bool dirty, vossa::foundation::AsyncCallback<void> callback);

  ViewDefinition* m_definition = nullptr;
  Exporters m_exporters;
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
};

}  // namespace orvandel::interface::objects
