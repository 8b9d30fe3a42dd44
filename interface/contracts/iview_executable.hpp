#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <giomm/cancellable.h>
#include <giomm/menumodel.h>
#include <glibmm/refptr.h>
#include <sigc++/signal.h>

#include "interface/contracts/itransformable.hpp"
#include "vossa/foundation/async.hpp"

namespace Gtk {
class Notebook;
class Paned;
}  // namespace Gtk

namespace orvandel::interface::datagrid {
class DataGridView;
}
namespace orvandel::interface::editor {
class CodeView;
}
namespace orvandel::interface::widgets {
class ColorTextView;
}
namespace orvandel::vossa::contracts::database {
class IStatement;
}

namespace orvandel::vossa::supports::database {
class ResultStream;
}

namespace orvandel::interface::contracts {

// A view that runs the SQL of its code editor and shows what comes back in its results book:
// page 0 is the message page the view's template provides, result grids follow from page 1 and
// are reused by index from run to run. The view supplies its widgets and connection; the whole
// road of a statement is implemented here and not replaced.
//
// The text goes to the connection's worker whole (the provider splits it); explain and analyze
// split it with the SQL-aware splitter first. Runs are cancelled when the view goes.
//
// A text that is one query is streamed instead: its first page (the grid's records limit) shows as
// soon as it is read, the rest follows on the worker with the running count and a Stop under the
// grid, and the run completes when the last row is in (or the reading stopped).
class IViewExecutable : public ITransformable {
public:
  using Rows = Glib::RefPtr<orvandel::model::data::TableModel>;
  template <class T> using Callback = vossa::foundation::AsyncCallback<T>;
  template <class T> using Result = std::shared_ptr<vossa::foundation::AsyncResult<T>>;

  IViewExecutable();
  ~IViewExecutable() override;

  // The editor's cursor, line and visual column from 1; a null pointer is skipped.
  void get_cursor_position(int* line, int* column);
  void set_cursor_position(int line, int column);
  // The editor context menu's section with "Run selection" and "Create snippet", one for the process.
  static Glib::RefPtr<Gio::MenuModel> executable_section();

  // Runs the editor's selection, or all of its text; a blank text runs nothing.
  void parse_and_execute_sql(Callback<void> callback = {});
  void parse_and_execute_sql_finish(const Result<void>& result);
  // Runs the plan of each statement of the selection or text; `format` "" for the server's default.
  void parse_and_explain_sql(const std::string& format, Callback<void> callback = {});
  void parse_and_explain_sql_finish(const Result<void>& result);
  void parse_and_analyze_sql(const std::string& format, Callback<void> callback = {});
  void parse_and_analyze_sql_finish(const Result<void>& result);
  // Runs `statements` as one text and shows the message lines and result tabs. Result pages the run
  // does not fill are dimmed as an earlier run's; a run that fails or shows no rows brings the
  // messages forward. The keyboard goes back to the editor when it ends.
  void execute_and_show(const std::string& statements, Callback<void> callback = {});
  void execute_and_show_finish(const Result<void>& result);

  // Whether a run is on its way; one run at a time.
  bool is_running() const { return m_running; }
  // Ends the run on its way: its call is cancelled, which makes the connection stop the statement
  // on the server, and the view is ready for the next run at once. Its callback never comes.
  void stop();
  // Whether result page `index` holds an earlier run's rows.
  bool is_from_earlier_run(int index);
  // True for a text that is one row-returning query, which is streamed.
  static bool is_streamable(const std::string& text);
  // Stops reading the rows of a streamed query; what was read stays shown.
  void stop_fetching();

  // Puts `model` (when given) on results page `index` and brings the results forward.
  void show_table_view_book(int index, const std::string& sql, const Rows& model);
  // Fills the grid on page `index`, or appends a new one; the page index that holds the model.
  int fill_or_build_table(int index, const std::string& sql, const Rows& model, int limit);
  // Builds the first result grid once the main loop is idle, so that the first run shows its rows
  // without building one (a grid takes longer to build than a page of rows takes to arrive).
  void prepare_result_grid();

  // Replaces the editor's text (commands that open a page with SQL in it).
  virtual void set_text(const std::string& text);
  // Reformats the editor selection through the connection's formatter.
  void beautify();
  void minify();
  // Renders a result grid's rows into the grid's own text editor.
  void transform_request_handler(datagrid::DataGridView& grid, const Rows& model, const std::string& format,
                                 bool transpose, const std::string& dsv_separator, bool has_header);

  // The plan statements for `text`: each statement the splitter finds, through the builder's
  // explain (or analyze) text, joined without separators.
  static std::string build_plan_sql(vossa::contracts::database::IStatement& statement, const std::string& text,
                                    const std::string& format, bool analyze);
  // The editor language for a transform format; "" for none.
  static std::string language_of_format(const std::string& format);

  virtual Connection get_connection() const = 0;
  virtual Gtk::Paned& get_view_paned() = 0;
  virtual editor::CodeView& get_view_editor() = 0;
  virtual Gtk::Notebook& get_book_results() = 0;
  virtual widgets::ColorTextView& get_view_message() = 0;
  // The database the view's statements run in; empty: whichever the connection's session uses.
  // The connection is shared by every page, so each run names its database first.
  virtual std::string get_run_database() const { return {}; }
  // A run whose own USE chose another database.
  virtual void set_run_database(const std::string& database) { (void)database; }
  // The database the last USE of `statements` names, unquoted; empty when none does.
  static std::string used_database(const std::string& statements);

  // The text of a run that ended without a failure.
  sigc::signal<void(const std::string&)>& signal_command_executed() { return m_signal_command_executed; }
  // A run started (true) or ended, stopped included (false).
  sigc::signal<void(bool)>& signal_running() { return m_signal_running; }

protected:
  // Cancels what the view started; a view calls it when it closes (the destructor does too).
  void cancel_runs();
  // Runs the text that parse_and_execute_sql took from the editor; a view whose text cannot run as
  // it stands runs what stands for it.
  virtual void run_editor_text(const std::string& text, Callback<void> callback);

private:
  std::string take_text();
  void run_plan(const std::string& format, bool analyze, Callback<void> callback);
  void set_running(bool running);
  // Marks result pages `first` and later as an earlier run's, those before as this run's.
  void mark_earlier_from(int first);
  // The statements of a script before its last one, and that last one when it can be streamed;
  // the whole text and nothing otherwise.
  static std::pair<std::string, std::string> split_streamable_tail(const std::string& text);
  // Streams the rows of one SELECT into the results book's page `index` (after the pages of the
  // statements of a script before it); `run` is the whole text the run was asked for.
  void stream_and_show(const std::string& sql, Callback<void> callback, int index = 1, const std::string& run = {});
  // Queues the change to the run's database ahead of the run on the connection's worker.
  void use_run_database(const Connection& connection);
  datagrid::DataGridView* build_result_grid();

  struct StreamedResult;
  // A page of a streamed result other than the one shown: asked of the count while it runs, read
  // again after it.
  void page_request(const std::shared_ptr<StreamedResult>& result, int page, int limit);
  void read_page(const std::shared_ptr<StreamedResult>& result, int page, int limit);
  void show_page(StreamedResult& result, const Rows& rows, int page, int limit);
  datagrid::DataGridView* grid_of(const StreamedResult& result);

  // The last streamed result, while its grid may page it, and what stops its reading once rows are
  // shown.
  std::shared_ptr<StreamedResult> m_result;
  std::function<void()> m_stop_fetching;

  Glib::RefPtr<Gio::Cancellable> m_cancellable;
  // A result grid built ahead, owned here until a page takes it.
  datagrid::DataGridView* m_spare_grid = nullptr;
  sigc::connection m_spare_idle;
  bool m_running = false;
  sigc::signal<void(const std::string&)> m_signal_command_executed;
  sigc::signal<void(bool)> m_signal_running;
};

}  // namespace orvandel::interface::contracts
