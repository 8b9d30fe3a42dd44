#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <gtkmm/builder.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include "interface/objects/worksheet.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/supports/database/statement_run.hpp"

namespace Gtk {
class Notebook;
}

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::interface::widgets {
class Toolbar;
}

namespace orvandel::interface::objects {

class PreviewPage;
class WorkPage;

// The lifecycle every object editor shares (tables, indexes, databases, triggers, and the editors
// built on it later): a worksheet whose notebook holds the vendor's work pages and, last, the
// "SQL Preview" page.
//
// It keeps two meta objects: the origin, as the server has the object, and the editing copy, into
// which the pages save what the user set. The DDL is the builder's: CREATE of the editing copy for
// a new object (an empty name string), otherwise the ALTER patch from the difference the patcher
// finds, and nothing when the copies do not differ.
//
// A page is made the first time its tab shows (the first page at once): it is initialised, then
// loaded from the origin, and from then on it saves into the editing copy. A page never shown has
// changed nothing, and the editing copy (a clone of the origin) holds that part as loaded.
//
//   initialize   adds the pages' tabs, makes the first page and reads the object on the
//                connection's worker meanwhile; the editor is ready once both are done
//   load_async   reads the object again and loads every page made so far; clean afterwards
//   page switch  the page left saves into the editing copy, the page shown is activated with it;
//                the preview shows make()
//   save_async   asks for a name when the object is new and the editor has a prompt, then runs
//                the builder's statements one by one on the worker, stopping at the first failure.
//                A failure leaves the session's settings as they were, and an object the save had
//                dropped to make it anew is made again as loaded (undo_plan), which the error box
//                says. A table or view is put back whole: the steps that ran are taken back from
//                what the server has after the failure (way_back), and the box says whether that
//                worked. Elsewhere DDL commits on its own, so other statements before a failing one
//                stay applied: the origin is then read again, so that the next save starts from what
//                the server has. What the way back cannot give back (a dropped column's values,
//                values narrowed by a type) is asked about first when a statement that may be
//                refused follows it, and named in the box after a failure; an object that cannot be
//                read again after a failure is told as unknown, with the statements that ran.
//                Nothing runs while the session has a transaction open: the server would commit it.
//                After a successful save the editor takes the saved names and loads the object
//                again. An unchanged object sends nothing.
//
// A subclass gives its template (with "root", "toolbar" and "book_main"), states its own values
// through the protected hooks and adds its pages in build_pages with add_page.
class ObjectEditor : public Worksheet {
public:
  using MetaObjectPtr = std::shared_ptr<orvandel::model::meta::MetaObject>;
  // Makes a page when its tab first shows.
  using PageMaker = std::function<WorkPage*()>;
  // Adds a page's tab (a vendor's page factory calls it for each of its pages, in order).
  using AddPage = std::function<void(PageMaker make, const std::string& icon, const std::string& label)>;

  ~ObjectEditor() override;

  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;
  void load_async(vossa::foundation::AsyncCallback<void> callback) override;
  void load_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;
  // Completes once the statements ran (or failed, with the server's error), or once the name prompt
  // was refused (an error of G_IO_ERROR_CANCELLED).
  void save_async(vossa::foundation::AsyncCallback<void> callback) override;
  void save_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;
  bool get_server_edits() const override { return get_dirty(); }
  // The book of the object's pages.
  Gtk::Widget* get_default_focus() override;

  // The statements that turn the origin into the pages' state; every page saves first.
  std::vector<std::string> make_statements();
  // The same as the script the preview shows.
  std::string make();

  Gtk::Notebook& get_book() { return m_book; }
  widgets::Toolbar& get_toolbar() { return m_toolbar; }
  // The preview page, once it has been shown.
  PreviewPage* get_preview() const;
  WorkPage* get_current_page() const { return m_current; }
  // The page at a notebook position, made (when it was not yet) so that it can be shown.
  WorkPage* get_page(int position);
  // Whether the page at a position is made, initialised and loaded.
  bool get_page_ready(int position) const;
  // The pages that are made and loaded, in notebook order, the preview last.
  std::vector<WorkPage*> get_pages() const;
  const MetaObjectPtr& get_origin() const { return m_origin; }
  const MetaObjectPtr& get_editing() const { return m_editing; }
  // The name that makes the object existing: "object", or "extend" for an index.
  virtual const std::string& get_name_string() const { return get_object(); }

  // True once the pages are initialised and the object is loaded (or failed to load); until then
  // saving does nothing.
  bool get_ready() const { return m_ready; }
  bool get_saving() const { return m_saving; }
  // Emitted when the editor becomes ready, after every load and after every save that ran.
  sigc::signal<void()>& signal_ready() { return m_signal_ready; }

protected:
  // Binds "root", "toolbar" and "book_main" of the editor's template and adds the preview page.
  explicit ObjectEditor(const Glib::RefPtr<Gtk::Builder>& builder);

  // A new meta object of the editor's kind from its current names.
  virtual MetaObjectPtr create_meta() const = 0;
  // Adds the vendor's pages (add_page); nothing for a vendor the editor does not know.
  virtual void build_pages(const std::string& provider) = 0;
  // The fill's first flag ("deep") for this kind.
  virtual bool fill_deep() const { return false; }
  // "Failed to load table: %1" and the like.
  virtual std::string load_error_format() const = 0;
  // The heading of a failed save; %1 is the server's message.
  virtual std::string save_error_format() const = 0;
  struct NamePrompt {
    std::string label;
    std::string placeholder;
    std::string entry_default;
  };
  // The prompt for a new object's name; none when the pages name the object.
  virtual std::optional<NamePrompt> name_prompt() const = 0;
  // Takes the names of the object just saved ("object", "extend"; retitles the tab).
  virtual void take_names(const orvandel::model::meta::MetaObject& saved);
  // After a successful save that ran statements.
  virtual void after_save() {}
  using Undo = vossa::supports::database::StatementRun::Undo;
  // What makes again, as loaded, an object that the save drops before it makes it anew (a server
  // that replaces it in no one statement), should the server refuse the rest; nothing by default.
  virtual std::vector<Undo> undo_plan() { return {}; }
  // The undo of the object `loaded` itself: its CREATE statements, run when its DROP ran.
  Undo undo_of(const orvandel::model::meta::MetaObject& loaded) const;
  // After the pages of a new object were initialised (they load nothing).
  virtual void pages_ready() {}
  // After the current page changed (tool-bar buttons).
  virtual void current_page_changed() {}
  // Where a failed save is shown.
  virtual Gtk::Widget& error_parent() { return *this; }

  // Adds a tab of icon and label before the preview; `make` makes its page when it first shows.
  void add_page(PageMaker make, const std::string& icon, const std::string& label);
  // add_page as a factory takes it.
  AddPage page_adder() {
    return [this](PageMaker make, const std::string& icon, const std::string& label) {
      add_page(std::move(make), icon, label);
    };
  }

  Glib::RefPtr<Gtk::Builder> m_builder;

private:
  enum class Script { NOTHING, CREATE, PATCH };
  // A notebook page: the box that holds the work page once it is made.
  struct Slot {
    std::function<WorkPage*()> make;
    WorkPage* page = nullptr;
    bool ready = false;
    bool preview = false;
  };
  // Saves every page into the editing copy and tells what the builder is to write.
  Script prepare();
  Slot* slot_at(int position) const;
  Slot* get_preview_slot() const;
  void update_preview();
  void update_preview_if_shown();
  // After a page's change: dirty, and clean again once nothing differs from the origin.
  void page_changed();
  void make_page(Slot& slot);
  void page_initialized(Slot& slot);
  void first_page_done();
  void load_pages();
  void switch_page_handler(Gtk::Widget* page, guint number);
  void save_data(const std::string& name, vossa::foundation::AsyncCallback<void> callback);
  // The changes of a table's save that lose values for good (IBuildable::lossy_changes), the place of
  // the ALTER TABLE that makes them, and whether a statement that may be refused follows it.
  struct LossyStep {
    std::vector<vossa::contracts::database::IBuildable::LossyProbe> probes;
    std::vector<std::string> changes;
    std::size_t at = std::string::npos;
    bool followed = false;
  };
  LossyStep lossy_step(const std::vector<std::string>& statements) const;
  // Whether the save was refused because the session holds a transaction open.
  static bool refused_for_transaction(const std::exception_ptr& error);
  // Counts the rows whose values the save takes, then asks before it runs when some would go (or
  // when a later statement may be refused and the way back could not give them back).
  void count_at_stake(const std::vector<std::string>& statements, LossyStep lossy,
                      vossa::foundation::AsyncCallback<void> callback);
  void ask_lossy(const std::vector<std::string>& statements, const LossyStep& lossy,
                 const std::vector<std::string>& taken, vossa::foundation::AsyncCallback<void> callback);
  void run_save(const std::vector<std::string>& statements, LossyStep lossy,
                vossa::foundation::AsyncCallback<void> callback);
  // What a failed save's box tells beneath the server's message: what was put back, what could not
  // be, and, where the object could not be read again, that its state is unknown and what ran.
  std::string failure_detail(const std::vector<std::string>& statements,
                             const vossa::supports::database::StatementRun::Outcome& outcome, const LossyStep& lossy,
                             bool whole) const;
  void saved(vossa::foundation::AsyncCallback<void> callback);
  void refill_origin();
  // Reads a new meta object of the editor's names on the worker.
  void fill_async(std::function<void(const MetaObjectPtr&, std::exception_ptr)> done);
  void set_cursor_name(const char* name);
  void become_ready();
  // Once the pages show, a page that has the keyboard gives it to the widget it is typed into.
  void settle_focus();

  Gtk::Stack m_stack;
  // Shown in place of the editor when the object is not on the server.
  Gtk::Label m_gone;
  widgets::Toolbar& m_toolbar;
  Gtk::Notebook& m_book;
  std::map<Gtk::Widget*, std::unique_ptr<Slot>> m_slots;
  WorkPage* m_current = nullptr;
  MetaObjectPtr m_origin;
  MetaObjectPtr m_editing;
  // The fill started by initialize, taken by the load that follows the pages' initialisation.
  MetaObjectPtr m_filled;
  std::exception_ptr m_fill_error;
  bool m_fill_done = false;
  bool m_first_page_done = false;
  bool m_ready = false;
  bool m_saving = false;
  bool m_is_gone = false;
  sigc::signal<void()> m_signal_ready;
  sigc::connection m_switch_page;
  sigc::connection m_settle_dirty;
  sigc::connection m_settle_focus;
};

}  // namespace orvandel::interface::objects
