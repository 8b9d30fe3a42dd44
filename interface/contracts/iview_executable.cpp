/*
 * Runs the text of an SQL editor on a connection and shows the rows on grids in a results
 * notebook, where result pages are numbered from 1 and page 0 is the one shown after a failure.
 * The run methods lead to execute_and_show, which streams a lone query, and otherwise runs the
 * text whole or runs its head and then streams the last query. A streamed result stays in m_result
 * after the run, so that page_request and read_page can serve other pages of it. m_running admits
 * one run at a time, while m_cancellable and m_stop_fetching give the two ways to end it.
 */
#include "interface/contracts/iview_executable.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include <giomm/menu.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/root.h>
#include <gtkmm/textview.h>
#include <gtksourceview/gtksource.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_paging.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/tab_ui_helper.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/book_title_bar.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/data/iinteger.hpp"
#include "marnel/data/table_rows.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iformattable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/helpers/sql_splitter.hpp"
#include "vossa/helpers/string_helper.hpp"
#include "vossa/supports/data/extractors/code_extractor.hpp"
#include "vossa/supports/database/result_stream.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::interface::contracts {

namespace {

using vossa::contracts::log::LogLevel;
using vossa::foundation::AsyncResult;
using vossa::helpers::StringHelper;
using vossa::supports::database::SqlText;

// Ends a call for its caller, on the early exits as well as after a run. The result passed on
// carries no error of the statements, which are reported in the message view instead.
void complete(const IViewExecutable::Callback<void>& callback) {
  if (callback) callback(std::make_shared<AsyncResult<void>>());
}

// The user settings when the application registered them; tests run without.
std::shared_ptr<setting::UserSetting> user_setting() {
  try {
    return helpers::ServiceHelper::setting();
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

IViewExecutable::IViewExecutable() : m_cancellable(Gio::Cancellable::create()) {}

// The idle handler is disconnected because it would call into this object. The spare grid is
// deleted by hand, as it has no parent widget yet; a grid that was put in the notebook belongs to
// the notebook, and m_spare_grid no longer points to it.
IViewExecutable::~IViewExecutable() {
  cancel_runs();
  m_spare_idle.disconnect();
  delete m_spare_grid;
}

// Builds one grid ahead of need while the main loop is idle, so that the first result does not
// wait for it. Calls made while a spare exists or is already scheduled do nothing.
void IViewExecutable::prepare_result_grid() {
  if (m_spare_grid || m_spare_idle.connected()) return;
  m_spare_idle = Glib::signal_idle().connect(
      [this] {
        // Tested again here because a run may have added a result page since the idle was
        // scheduled. Returning false makes the handler run once.
        if (!m_spare_grid && get_book_results().get_n_pages() < 2) m_spare_grid = build_result_grid();
        return false;
      },
      G_PRIORITY_LOW);
}

// The caller owns the returned grid until it is managed by a container. Without user settings the
// toolbar shows icons only.
datagrid::DataGridView* IViewExecutable::build_result_grid() {
  auto* grid = new datagrid::DataGridView();
  auto settings = user_setting();
  grid->initialize(settings, false);
  std::vector<std::string> languages;
  // LANGUAGES ends with a null pointer, which stops the loop.
  for (const char* const* language = vossa::supports::data::extractors::CodeExtractor::LANGUAGES; *language; ++language)
    languages.emplace_back(*language);
  grid->update_transform_languages(languages);
  grid->signal_transform_request().connect(sigc::mem_fun(*this, &IViewExecutable::transform_request_handler));
  const bool minor_text = settings && settings->get_general() && settings->get_general()->get_toolbar_minor_text();
  grid->get_toolbar().set_style(minor_text ? widgets::ToolbarStyle::BOTH : widgets::ToolbarStyle::ICON);
  return grid;
}

void IViewExecutable::cancel_runs() {
  m_cancellable->cancel();
  // A cancelled cancellable stays cancelled and would stop the next run at once, so a fresh one
  // takes its place. m_running is left as it is: stop() ends the run itself after this call.
  m_cancellable = Gio::Cancellable::create();
  m_result.reset();
  m_stop_fetching = nullptr;
}

void IViewExecutable::stop_fetching() {
  if (m_stop_fetching) m_stop_fetching();
}

// Tells whether a text is one row-returning query, which can be read piece by piece. The text is
// cut into upper-cased words of letters, digits and underscores: "select a_1 from t" gives SELECT,
// A_1, FROM, T. Brackets are skipped, so "(SELECT 1)" also begins with SELECT.
bool IViewExecutable::is_streamable(const std::string& text) {
  if (vossa::helpers::SqlSplitter::has_delimiter_command(text)) return false;
  const auto pieces = vossa::helpers::SqlSplitter::split(text);
  if (pieces.size() != 1) return false;
  std::vector<std::string> words;
  std::string word;
  // The added blank closes the last word, which would otherwise not be pushed. The casts to
  // unsigned char are needed because the character functions are undefined for negative values, as
  // bytes of UTF-8 text may be.
  for (const char c : pieces.front() + ' ') {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has an unspecified content, so it is cleared before the next word is
      // gathered.
      word.clear();
    }
  }
  if (words.empty()) return false;
  const std::string& verb = words.front();
  if (verb != "SELECT" && verb != "WITH" && verb != "TABLE" && verb != "VALUES") return false;
  // These write rows elsewhere and return none: the whole run reports what they did. A word inside a
  // quoted text only sends the query the unstreamed way.
  for (const auto& each : words)
    if (each == "INTO" || each == "UPDATE" || each == "DELETE" || each == "INSERT" || each == "REPLACE") return false;
  return true;
}

// Either pointer may be null when the caller does not need that value.
void IViewExecutable::get_cursor_position(int* line, int* column) {
  int l = 0, c = 0;
  get_view_editor().get_cursor_position(&l, &c);
  if (line) *line = l;
  if (column) *column = c;
}

void IViewExecutable::set_cursor_position(int line, int column) { get_view_editor().set_cursor_position(line, column); }

Glib::RefPtr<Gio::MenuModel> IViewExecutable::executable_section() {
  // Built on the first call and shared by the later ones, so the labels keep the language that was
  // set at that moment.
  static const Glib::RefPtr<Gio::MenuModel> section = [] {
    auto made = Gio::Menu::create();
    made->append(_("Run selection"), "query.execute");
    made->append(_("Create snippet"), "query.snippet");
    return made;
  }();
  return section;
}

// The selection goes before the whole text. The choice is made before the strip, so selected
// blanks do not fall back to the whole editor text.
std::string IViewExecutable::take_text() {
  auto& editor = get_view_editor();
  std::string selection = editor.get_selection();
  return StringHelper::strip(selection.empty() ? editor.get_text() : selection);
}

void IViewExecutable::parse_and_execute_sql(Callback<void> callback) {
  const std::string text = take_text();
  if (text.empty()) {
    complete(callback);
    return;
  }
  run_editor_text(text, std::move(callback));
}

void IViewExecutable::run_editor_text(const std::string& text, Callback<void> callback) {
  execute_and_show(text, std::move(callback));
}

void IViewExecutable::parse_and_execute_sql_finish(const Result<void>& result) {
  if (result) result->get();
}

// Wraps the statements one by one, since a plan is asked for a single statement, and joins the
// results into one script. A text without statements gives an empty script.
std::string IViewExecutable::build_plan_sql(vossa::contracts::database::IStatement& statement, const std::string& text,
                                            const std::string& format, bool analyze) {
  std::string sql;
  for (auto piece : vossa::helpers::SqlSplitter::split(text)) {
    // A line comment at the end would swallow the ";" the builder puts behind the statement.
    const auto last_line = piece.rfind('\n');
    // Without a line break the whole piece is its last line. A "--" or "#" inside a quoted text
    // also adds the line break, which does no harm behind the statement.
    const std::string tail = piece.substr(last_line == std::string::npos ? 0 : last_line);
    if (tail.find("--") != std::string::npos || tail.find('#') != std::string::npos) piece += '\n';
    sql += analyze ? statement.build_analyze(piece, format) : statement.build_explain(piece, format);
  }
  return sql;
}

// Shared by the explain and analyze calls. Without text, connection or statement builder it
// completes at once and runs nothing; otherwise the plan script takes the same way as typed
// statements, and its rows land in the results book.
void IViewExecutable::run_plan(const std::string& format, bool analyze, Callback<void> callback) {
  const std::string text = take_text();
  auto connection = get_connection();
  auto statement = connection ? connection->statement() : nullptr;
  if (text.empty() || !statement) {
    complete(callback);
    return;
  }
  execute_and_show(build_plan_sql(*statement, text, format, analyze), std::move(callback));
}

void IViewExecutable::parse_and_explain_sql(const std::string& format, Callback<void> callback) {
  run_plan(format, false, std::move(callback));
}

void IViewExecutable::parse_and_explain_sql_finish(const Result<void>& result) {
  if (result) result->get();
}

void IViewExecutable::parse_and_analyze_sql(const std::string& format, Callback<void> callback) {
  run_plan(format, true, std::move(callback));
}

void IViewExecutable::parse_and_analyze_sql_finish(const Result<void>& result) {
  if (result) result->get();
}

// The early exits come before set_running(true), so a refused call does not disturb the run under
// way. Once the run is marked, it must reach set_running(false): here in the callback, in
// stream_and_show's end handler, or in stop().
void IViewExecutable::execute_and_show(const std::string& statements, Callback<void> callback) {
  auto connection = get_connection();
  if (!connection) {
    g_critical("IViewExecutable::execute_and_show: assertion 'connection != NULL' failed");
    complete(callback);
    return;
  }
  // A second run would only queue behind the first on the connection's one worker.
  if (m_running) {
    complete(callback);
    return;
  }
  // What was offered for the last word typed has no use once the text runs.
  if (auto* completion = get_view_editor().get_completion()) completion->hide();
  auto& message = get_view_message();
  // Only the logged copy is masked; the statements sent to the connection are the text as given.
  message.append_text(LogLevel::PLAIN, "SQL: " + SqlText::mask_secrets(statements));
  set_running(true);
  // The last streamed result is paged no more: its grid shows this run's rows.
  m_result.reset();
  // Queued ahead of the run itself, whichever of the two ways below it takes.
  use_run_database(connection);
  if (is_streamable(statements)) {
    stream_and_show(statements, std::move(callback));
    return;
  }
  // A script that ends in a SELECT streams and pages that one as the SELECT alone would be.
  const auto split = split_streamable_tail(statements);
  // Without a streamable tail the head is the whole text and the tail is empty, which the callback
  // tests to know whether a second part follows.
  const std::string& head = split.first;
  const std::string tail = split.second;

  // Cancelling the call (the view closes, or stop) also stops its statement on the server.
  connection->execute_async(
      head,
      [this, connection, statements, tail,
       callback = std::move(callback)](const Result<vossa::contracts::database::IConnection::Results>& result) {
        auto& message = get_view_message();
        // The book page for the next result set; other results do not raise it. For an UPDATE and
        // two SELECTs, the head reports the UPDATE and puts the first SELECT on page 1, index
        // becomes 2, and the tail streams to page 2.
        int index = 1;
        // Two grades of trouble: failed also covers an error among the results, after which the
        // tail still runs, while stopped means that the call as a whole threw and the tail is left
        // out.
        bool failed = false;
        bool stopped = false;
        try {
          auto results = connection->execute_finish(result);
          for (const auto& item : results) {
            if (auto* rows = std::get_if<Rows>(&item)) {
              if (!*rows) {
                message.append_colored_text(LogLevel::RISKY, _("error found: %s"), "");
                failed = true;
                continue;
              }
              // A result set tells the rows it returned; nothing was affected.
              const bool result = (*rows)->get_n_columns() > 0;
              message.append_colored_text(LogLevel::PLAIN, result ? _("rows returned: %u") : _("affected rows: %u"),
                                          (*rows)->get_n_rows());
              if (result) show_table_view_book(index++, statements, *rows);
              continue;
            }
            const auto& value = std::get<model::data::ValuePtr>(item);
            // A single value is either an integer, taken as the number of affected rows, or
            // something else, whose text is reported as an error. A null value counts as an error
            // with an empty text.
            const std::string text = value ? value->to_string() : std::string();
            if (value && dynamic_cast<const model::data::IInteger*>(value.get())) {
              message.append_colored_text(LogLevel::PLAIN, _("affected rows: %s"), text.c_str());
            } else {
              message.append_colored_text(LogLevel::RISKY, _("error found: %s"), text.c_str());
              failed = true;
            }
          }
          // A USE in the script is remembered as the view's run database, so that use_run_database
          // chooses it again before the next run.
          if (const auto used = used_database(statements); !used.empty()) set_run_database(used);
          // With a tail the signal waits for stream_and_show, which emits it once for the whole
          // text.
          if (tail.empty()) m_signal_command_executed.emit(statements);
        } catch (const Glib::Error& error) {
          message.append_colored_text(LogLevel::RISKY, _("Failed %d : %s"), error.code(),
                                      SqlText::mask_error(error.what(), statements).c_str());
          failed = stopped = true;
        } catch (const std::exception& error) {
          message.append_colored_text(LogLevel::RISKY, _("Failed %d : %s"), -1, error.what());
          failed = stopped = true;
        }
        if (!tail.empty() && !stopped) {
          // From here the stream's end handler finishes the run and calls the callback, so this
          // one returns without doing either.
          stream_and_show(tail, callback, index, statements);
          return;
        }
        // Rows left on screen from before would read as this run's answer.
        mark_earlier_from(index);
        auto& book = get_book_results();
        book.set_visible(true);
        book.set_show_tabs(book.get_n_pages() > 1);
        // Page 0 comes to the front when something failed or when no result set was shown, which
        // leaves index at 1.
        if (failed || index == 1) book.set_current_page(0);
        set_running(false);
        complete(callback);
      },
      m_cancellable);
}

// Cuts a script into what runs first and a last query to stream. For "SET @a = 1; SELECT @a" the
// head is the SET, closed by a line break and ";", and the tail is the SELECT. The tail is empty
// when the script has a delimiter command, fewer than two statements or a last one that cannot be
// streamed.
std::pair<std::string, std::string> IViewExecutable::split_streamable_tail(const std::string& text) {
  if (vossa::helpers::SqlSplitter::has_delimiter_command(text)) return {text, {}};
  auto pieces = vossa::helpers::SqlSplitter::split(text);
  if (pieces.size() < 2 || !is_streamable(pieces.back())) return {text, {}};
  std::string head;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
    // A line comment at a piece's end would swallow the ";" behind it.
    head += pieces[i] + "\n;\n";
  return {head, pieces.back()};
}

// Does nothing when no run database is set or when the builder has no statement for changing it. A
// failure is only reported: the run queued behind it still goes ahead, in the database the
// connection has then.
void IViewExecutable::use_run_database(const Connection& connection) {
  const std::string database = get_run_database();
  auto statement = connection ? connection->statement() : nullptr;
  const std::string sql = database.empty() || !statement ? std::string() : statement->change_database(database);
  if (sql.empty()) return;
  // The connection runs its calls in order: the run queued next finds the database chosen.
  connection->execute_no_query_async(
      sql,
      [this, connection](const std::shared_ptr<vossa::foundation::AsyncResult<std::int64_t>>& result) {
        try {
          connection->execute_no_query_finish(result);
        } catch (const Glib::Error& error) {
          get_view_message().append_colored_text(LogLevel::RISKY, _("Failed %d : %s"), error.code(), error.what());
        }
      },
      m_cancellable);
}

// Returns the name in the last USE of the script, or an empty text. At least one character must
// follow the word and it must be blank, so "USER x" does not match.
std::string IViewExecutable::used_database(const std::string& statements) {
  std::string used;
  for (const auto& piece : vossa::helpers::SqlSplitter::split(statements)) {
    std::string text(piece);
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || text.size() < start + 4 ||
        g_ascii_strncasecmp(text.c_str() + start, "USE", 3) != 0 || !g_ascii_isspace(text[start + 3]))
      continue;
    std::string name = text.substr(start + 4);
    while (!name.empty() && (g_ascii_isspace(name.back()) || name.back() == ';')) name.pop_back();
    name.erase(0, name.find_first_not_of(" \t\r\n"));
    // Takes off the backticks and turns a doubled one inside into one: for `a``b` the loop adds a,
    // adds one backtick and skips its twin, then adds b.
    if (name.size() >= 2 && name.front() == '`' && name.back() == '`') {
      std::string unquoted;
      for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        unquoted += name[i];
        if (name[i] == '`' && name[i + 1] == '`') ++i;
      }
      name = unquoted;
    }
    if (!name.empty()) used = name;
  }
  return used;
}

void IViewExecutable::set_running(bool running) {
  // The flag is set before the signal goes out, so a listener that asks for the state sees the new
  // one.
  m_running = running;
  get_view_paned().set_cursor(Glib::ustring(running ? "wait" : "default"));
  // The next statement is typed where the last one was, unless the user has gone elsewhere.
  if (!running) {
    auto& paned = get_view_paned();
    auto* view = paned.get_parent() ? paned.get_parent() : &paned;
    auto* root = paned.get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    // The focus returns to the editor if nothing has it or if it lies within this view, which
    // includes the results book that show_table_view_book focused. A focus elsewhere in the window
    // is left alone.
    if (!focus || focus->is_ancestor(*view) || focus == view)
      gtk_widget_grab_focus(GTK_WIDGET(get_view_editor().editor));
  }
  m_signal_running.emit(running);
}

// Ends a run in one of two ways. Once streamed rows are on screen, the stream is told to stop and
// its end handler closes the run. Before that the run is cancelled, and the closing steps are done
// here instead of waiting for its callback.
void IViewExecutable::stop() {
  if (!m_running) return;
  // Rows on screen stay: the reading ends, and the run with it.
  if (m_stop_fetching) {
    m_stop_fetching();
    return;
  }
  cancel_runs();
  get_view_message().append_text(LogLevel::RISKY, _("Stopped by the user"));
  mark_earlier_from(1);
  get_book_results().set_current_page(0);
  set_running(false);
}

// Dims the result pages from first on and clears the ones before it. With pages 0 to 3 and first
// at 2, page 1 is cleared while 2 and 3 are dimmed; page 0 is not touched.
void IViewExecutable::mark_earlier_from(int first) {
  auto& book = get_book_results();
  for (int page = 1; page < book.get_n_pages(); ++page) {
    auto* view = book.get_nth_page(page);
    if (!view) continue;
    const bool earlier = page >= first;
    auto* tab = book.get_tab_label(*view);
    for (auto* widget : {view, tab}) {
      if (!widget) continue;
      if (earlier) widget->add_css_class("dim-label");
      else widget->remove_css_class("dim-label");
    }
    if (tab) tab->set_tooltip_text(earlier ? _("Rows of an earlier run") : "");
  }
}

// The style class set by mark_earlier_from is the sole record of this state, so a change of the
// class name must be made in both methods.
bool IViewExecutable::is_from_earlier_run(int index) {
  auto* view = get_book_results().get_nth_page(index);
  return index > 0 && view && view->has_css_class("dim-label");
}

// One streamed result on a grid. Only the page shown is kept: the rest of the result is counted on
// the worker as it is read, and another page is taken from that reading when it has not gone past
// it yet, or read again from the query.
struct IViewExecutable::StreamedResult {
  using ResultStream = vossa::supports::database::ResultStream;

  // The grid stays in the book and is filled again by later runs, so the handlers are disconnected
  // here; otherwise requests for the new rows would still reach those of the old result. A page
  // still being read is stopped as well.
  ~StreamedResult() {
    page_requests.disconnect();
    stop_requests.disconnect();
    if (paging) paging->stop();
  }

  std::string sql;
  // The whole text of the run, which the history keeps.
  std::string run;
  // The results book's page of the grid.
  int index = 1;
  // The rows last put on the grid, null until the first page arrives. grid_of compares them with
  // what the grid holds.
  Rows shown;
  // Rows per page. It changes when a page read with another limit is shown.
  int limit = 1000;
  int page = 1;
  // The rows counted, once the count has ended.
  std::optional<std::uint64_t> total;
  // Weak because the callbacks given to this stream hold the result: a strong pointer back would
  // keep the two alive through each other.
  std::weak_ptr<ResultStream> counting;
  // The count once it has ended: it holds the rows of the last page.
  std::shared_ptr<ResultStream> counted;
  // Pages asked for so far: a page read that another has followed shows nothing.
  unsigned reads = 0;
  // The page the count hands over when it gets there.
  int wanted_page = 0;
  // A page asked for that the count has gone past: read again once the count ends.
  std::optional<std::pair<int, int>> pending;
  std::shared_ptr<ResultStream> paging;
  // Set when the user ends the count early, so that the end handler adds that the rows were not
  // read to their end.
  bool stopped = false;
  sigc::connection page_requests;
  sigc::connection stop_requests;
};

// Finds the grid that still shows this result. Null means that nothing was shown yet, the page is
// gone, or the grid has been loaded with other rows since, so a late callback must not touch it.
datagrid::DataGridView* IViewExecutable::grid_of(const StreamedResult& result) {
  auto& book = get_book_results();
  if (!result.shown || book.get_n_pages() <= result.index) return nullptr;
  auto* grid = dynamic_cast<datagrid::DataGridView*>(book.get_nth_page(result.index));
  return grid && grid->get_model_origin() == result.shown ? grid : nullptr;
}

void IViewExecutable::stream_and_show(const std::string& sql, Callback<void> callback, int index,
                                      const std::string& run) {
  using vossa::supports::database::ResultStream;
  auto settings = user_setting();
  const int limit = settings && settings->get_datagrid() ? settings->get_datagrid()->get_records_limit() : 0;
  ResultStream::Settings options;
  // A limit of 0, also used without settings, becomes 1000 rows. The same number is kept for the
  // last page, so that page can later be shown from memory.
  options.first_rows = limit > 0 ? static_cast<unsigned>(limit) : 1000;
  options.rest = ResultStream::Rest::COUNT;
  options.last_page_rows = options.first_rows;

  auto result = std::make_shared<StreamedResult>();
  result->sql = sql;
  // For a lone query run is empty and the query itself is the whole text.
  result->run = run.empty() ? sql : run;
  result->index = index;
  result->limit = static_cast<int>(options.first_rows);
  m_result = result;
  std::weak_ptr<StreamedResult> weak = result;
  // Stop ends the reading on its way: a page read again, or else the count.
  auto stop = [weak] {
    // Held weakly because this function is kept in m_stop_fetching and in the result's own grid
    // connection, neither of which should keep the result alive.
    auto result = weak.lock();
    if (!result) return;
    if (result->paging) {
      result->paging->stop();
      return;
    }
    result->stopped = true;
    if (auto stream = result->counting.lock()) stream->stop();
  };

  // Handles two kinds of delivery: the first page, which opens the grid and connects it, and later
  // a page that page_request asked the count to hand over.
  auto on_rows = [this, result, stop, weak](const Rows& rows, std::uint64_t count) {
    if (!result->shown) {
      // Set before the grid is filled, because grid_of a few lines below compares the grid's rows
      // with it.
      result->shown = rows;
      show_table_view_book(result->index, result->sql, rows);
      mark_earlier_from(result->index + 1);
      // The rows can be used from now on, so the wait cursor goes, although the run lasts until
      // the count ends.
      get_view_paned().set_cursor(Glib::ustring("default"));
      m_stop_fetching = stop;
      if (auto* grid = grid_of(*result)) {
        grid->show_fetching(count);
        // The -1 stands for a total that is not known yet.
        grid->update_page_info(-1, result->limit, 1, 1);
        result->stop_requests = grid->signal_stop_request().connect(stop);
        result->page_requests = grid->signal_page_request().connect([this, weak](int page, int limit) {
          if (auto result = weak.lock()) page_request(result, page, limit);
        });
      }
      return;
    }
    // The page asked for while counting.
    auto* grid = grid_of(*result);
    if (!grid || result->wanted_page == 0) return;
    // The grid was looked up before this assignment on purpose: grid_of would not recognise it
    // between the change of shown and the load of the new rows.
    result->shown = rows;
    result->page = result->wanted_page;
    result->wanted_page = 0;
    grid->load(rows);
    grid->update_page_info(-1, result->limit, result->page, result->page);
  };

  auto on_count = [this, result](std::uint64_t count) {
    if (auto* grid = grid_of(*result)) grid->show_fetching(count);
  };

  auto on_end = [this, result, sql, callback = std::move(callback)](std::uint64_t count, std::exception_ptr error) {
    auto* grid = grid_of(*result);
    // A cancelled or newer run may have replaced m_result, and its stop function must not be
    // cleared by this older one.
    if (m_result == result) m_stop_fetching = nullptr;
    auto& message = get_view_message();
    bool failed = false;
    try {
      if (error) std::rethrow_exception(error);
      message.append_colored_text(LogLevel::PLAIN, _("rows returned: %s"), std::to_string(count).c_str());
      if (result->stopped)
        message.append_colored_text(LogLevel::RISKY, _("fetching stopped after %s rows"),
                                    std::to_string(count).c_str());
      m_signal_command_executed.emit(result->run);
    } catch (const Glib::Error& failure) {
      message.append_colored_text(LogLevel::RISKY, _("Failed %d : %s"), failure.code(),
                                  SqlText::mask_error(failure.what(), sql).c_str());
      failed = true;
    } catch (const std::exception& failure) {
      message.append_colored_text(LogLevel::RISKY, _("Failed %d : %s"), -1, failure.what());
      failed = true;
    }
    // After a stop this is the number of rows read so far, so paging then covers those rows and
    // not the whole result.
    result->total = count;
    // The stream is now held strongly, because read_page may take the last page from it.
    if (!failed) result->counted = result->counting.lock();
    if (grid) {
      grid->end_fetching();
      const auto rows = static_cast<std::int64_t>(count);
      grid->update_page_info(rows, result->limit, datagrid::GridPaging::pages(rows, result->limit), result->page);
    }
    // A page the count did not hand over (it had gone past it, or the result ends before it).
    if (result->wanted_page != 0) {
      // Kept for after the run has been closed below, since reading the page starts a query of its
      // own.
      result->pending = std::make_pair(result->wanted_page, result->limit);
      result->wanted_page = 0;
    }
    mark_earlier_from(result->shown ? result->index + 1 : result->index);
    auto& book = get_book_results();
    book.set_visible(true);
    book.set_show_tabs(book.get_n_pages() > 1);
    if (failed || (!result->shown && result->index == 1)) book.set_current_page(0);
    set_running(false);
    complete(callback);
    // The postponed page is read only if the grid still shows this result, the query did not fail
    // and no other run has taken its place.
    if (result->pending && grid && !failed && m_result == result) {
      const auto [page, limit] = *result->pending;
      result->pending.reset();
      read_page(result, page, limit);
    }
  };

  auto stream = ResultStream::start(get_connection(), sql, options, std::move(on_rows), std::move(on_end),
                                    m_cancellable, std::move(on_count));
  result->counting = stream;
}

// Serves a page chosen on the grid. While the count runs, it is asked to hand the page over when
// it gets there; if it cannot, or the limit differs, the page waits as pending. Setting one of
// wanted_page and pending clears the other, so the latest request is the one answered. After the
// count the page is read at once.
void IViewExecutable::page_request(const std::shared_ptr<StreamedResult>& result, int page, int limit) {
  if (limit <= 0) limit = result->limit;
  if (page < 1) page = 1;
  auto counting = result->counting.lock();
  if (counting && !counting->get_finished()) {
    const auto first = static_cast<std::uint64_t>(datagrid::GridPaging::offset(page, limit));
    if (limit == result->limit && page != result->page && counting->want(first, static_cast<unsigned>(limit))) {
      result->wanted_page = page;
      result->pending.reset();
    } else {
      result->wanted_page = 0;
      result->pending = std::make_pair(page, limit);
    }
    return;
  }
  read_page(result, page, limit);
}

// Shows a page after the count has ended, from the rows the count kept or by running the query
// again and skipping the rows before the page. Does nothing if the grid has moved on to other rows
// or the connection is gone.
void IViewExecutable::read_page(const std::shared_ptr<StreamedResult>& result, int page, int limit) {
  using vossa::supports::database::ResultStream;
  auto* grid = grid_of(*result);
  auto connection = get_connection();
  if (!grid || !connection) return;
  if (result->total)
    page = std::min(page, datagrid::GridPaging::pages(static_cast<std::int64_t>(*result->total), limit));
  if (result->paging) result->paging->stop();
  // Numbers this read. The callbacks of the read just stopped still hold the older number, so they
  // neither show rows nor reset the new paging stream.
  const unsigned read = ++result->reads;
  const auto first = static_cast<std::uint64_t>(datagrid::GridPaging::offset(page, limit));
  // The last page was kept by the count: no need to read the whole result again to reach it.
  if (result->counted && result->total && first == result->counted->get_last_page_first() &&
      first + static_cast<std::uint64_t>(limit) >= *result->total) {
    // Reached when the page starts where the kept rows start and extends to the end: with 2500
    // rows, kept rows from 2000 and a limit of 1000, 2000 + 1000 covers 2500. A smaller limit of
    // 200 would not, and the query is run again.
    if (auto rows = result->counted->last_page()) {
      // An unfinished earlier read had set the fetching display, and its own end handler will now
      // ignore it, so it is cleared here.
      if (result->paging) grid->end_fetching();
      result->paging.reset();
      show_page(*result, rows, page, limit);
      return;
    }
  }
  ResultStream::Settings options;
  options.first_rows = static_cast<unsigned>(limit);
  options.skip = first;
  options.rest = ResultStream::Rest::STOP;
  // The result holds the paging stream, so that stream's callbacks hold the result weakly to avoid
  // a cycle.
  std::weak_ptr<StreamedResult> weak = result;
  auto on_rows = [this, weak, page, limit, read](const Rows& rows, std::uint64_t) {
    auto result = weak.lock();
    if (result && result->reads == read) show_page(*result, rows, page, limit);
  };
  auto on_end = [this, weak, read](std::uint64_t, std::exception_ptr error) {
    auto result = weak.lock();
    if (!result || result->reads != read) return;
    if (auto* grid = grid_of(*result)) grid->end_fetching();
    result->paging.reset();
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const Glib::Error& failure) {
      get_view_message().append_colored_text(LogLevel::RISKY, _("Failed %d : %s"), failure.code(),
                                             SqlText::mask_error(failure.what(), result->sql).c_str());
    } catch (const std::exception& failure) {
      get_view_message().append_colored_text(LogLevel::RISKY, _("Failed %d : %s"), -1, failure.what());
    }
  };
  grid->show_fetching_page(page);
  // The query is run anew, and another database may have been chosen on the connection in the
  // meantime.
  use_run_database(connection);
  result->paging =
      ResultStream::start(connection, result->sql, options, std::move(on_rows), std::move(on_end), m_cancellable);
}

// The grid is found through the rows it still shows, so the lookup comes before shown is replaced.
// Page and limit are stored together with the rows, as page_request compares later requests with
// them.
void IViewExecutable::show_page(StreamedResult& result, const Rows& rows, int page, int limit) {
  auto* grid = grid_of(result);
  if (!grid) return;
  result.shown = rows;
  result.page = page;
  result.limit = limit;
  grid->load(rows);
  const auto total = result.total ? static_cast<std::int64_t>(*result.total) : -1;
  grid->update_page_info(total, limit, datagrid::GridPaging::pages(total, limit), page);
}

void IViewExecutable::execute_and_show_finish(const Result<void>& result) {
  if (result) result->get();
}

// Brings a result to the front and opens the results pane. Without a model the current page stays,
// and an empty book is left as it is.
void IViewExecutable::show_table_view_book(int index, const std::string& sql, const Rows& model) {
  auto& book = get_book_results();
  int page = book.get_current_page();
  if (model) {
    auto settings = user_setting();
    const int limit = settings && settings->get_datagrid() ? settings->get_datagrid()->get_records_limit() : 0;
    page = fill_or_build_table(index, sql, model, limit);
  }
  if (book.get_n_pages() == 0) return;
  if (auto* end = get_view_paned().get_end_child()) end->set_visible(true);
  book.set_show_tabs(book.get_n_pages() > 1);
  book.grab_focus();
  book.set_current_page(page);
}

// Returns the book page that holds the rows. A page that exists at this index is filled again, so
// repeated runs reuse their grids; otherwise the grid goes on a new page, whose number comes from
// the insertion.
int IViewExecutable::fill_or_build_table(int index, const std::string& sql, const Rows& model, int /*limit*/) {
  if (!model) {
    g_critical("IViewExecutable::fill_or_build_table: assertion 'model != NULL' failed");
    return index;
  }
  auto& book = get_book_results();
  // Results of one run are named by how the whole text begins.
  const bool explain = sql.size() > 6 && sql.rfind("EXPLAIN", 0) == 0;
  // The title says "Explain" only for a text that begins with EXPLAIN in capitals. It is set on
  // reused pages too, as the kind of result may have changed.
  const Glib::ustring title = Glib::ustring::compose(explain ? _("Explain %1") : _("Result %1"), index);
  if (index < book.get_n_pages()) {
    auto* page = book.get_nth_page(index);
    if (auto* grid = dynamic_cast<datagrid::DataGridView*>(page)) {
      grid->load(model);
      if (auto* bar = dynamic_cast<widgets::BookTitleBar*>(book.get_tab_label(*grid))) bar->set_text(title);
      grid->set_visible(true);
    }
    return index;
  }
  // Takes the spare and leaves null behind, so the destructor does not delete a grid that the
  // notebook owns from here on.
  auto* grid = std::exchange(m_spare_grid, nullptr);
  if (!grid) grid = build_result_grid();
  Gtk::manage(grid);
  grid->load(model);
  auto* bar = Gtk::make_managed<widgets::BookTitleBar>(book, *grid, "orvandel-object-result", title);
  const int appended = helpers::TabUIHelper::insert_page(book, *grid, *bar);
  // Results are found by their page number, so the user must not be able to move the tabs.
  book.set_tab_reorderable(*grid, false);
  grid->set_visible(true);
  return appended;
}

void IViewExecutable::set_text(const std::string& text) { get_view_editor().set_text(text); }

// Works on the selection alone: without one, or without a formatter from the connection, the
// editor text stays unchanged.
void IViewExecutable::beautify() {
  auto& editor = get_view_editor();
  const std::string selection = editor.get_selection();
  auto connection = get_connection();
  auto formatter = connection ? connection->formatter() : nullptr;
  if (selection.empty() || !formatter) return;
  editor.update_selection(formatter->beautify(selection));
}

void IViewExecutable::minify() {
  auto& editor = get_view_editor();
  const std::string selection = editor.get_selection();
  auto connection = get_connection();
  auto formatter = connection ? connection->formatter() : nullptr;
  if (selection.empty() || !formatter) return;
  editor.update_selection(formatter->minify(selection));
}

// Maps an export format to the language id used for highlighting. An empty text means no
// highlighting, the SQL forms share "sql", and other names are used as they are.
std::string IViewExecutable::language_of_format(const std::string& format) {
  if (format == "dsv" || format == "pretty") return "";
  if (format == "insert" || format == "values" || format == "update" || format == "delete" || format == "where")
    return "sql";
  return format;
}

// Renders the grid's rows into the grid's own editor. The rows carry no meta table, so one is made
// from their schema and entity names for the exporter. On a failure an error box appears, and the
// highlighting and selection are left alone.
void IViewExecutable::transform_request_handler(datagrid::DataGridView& grid, const Rows& model,
                                                const std::string& format, bool transpose,
                                                const std::string& dsv_separator, bool has_header) {
  if (!model) {
    g_critical("IViewExecutable::transform_request_handler: assertion 'model != NULL' failed");
    return;
  }
  auto table = model::meta::MetaTable::create_with_names("", model->get_schema(), model->get_entity());
  auto& editor = grid.get_editor();
  auto buffer = editor.get_buffer();
  try {
    to_buffer(*buffer, get_connection(), table, *model, format, transpose, dsv_separator, has_header);
  } catch (const std::exception& error) {
    dialogs::MessageBox::error(&grid, error.what(), "");
    return;
  }
  if (GTK_SOURCE_IS_BUFFER(buffer->gobj())) {
    const std::string language = language_of_format(format);
    // A null language, for a plain format or one the manager does not know, switches off the
    // highlighting left by the format before.
    GtkSourceLanguage* found = language.empty() ? nullptr
                                                : gtk_source_language_manager_get_language(
                                                      gtk_source_language_manager_get_default(), language.c_str());
    gtk_source_buffer_set_language(GTK_SOURCE_BUFFER(buffer->gobj()), found);
  }
  // The whole text is selected and focused, so a copy takes all of it.
  buffer->select_range(buffer->begin(), buffer->end());
  editor.grab_focus();
}

}  // namespace orvandel::interface::contracts
