/*
 * Shows a table page by page under a filter bar and writes the grid's edits back. Once initialize
 * has read the columns, every load goes through build_content_view_async, which fetches the page
 * on the connection's worker and then has count_async find the total. A save collects the edits,
 * runs them on the worker, reads rows of unknown fate again and ends in finish_save. m_generation
 * tells the current load from superseded ones, m_unsettled holds rows that must be read again
 * before the next save, and m_in_transaction holds saves whose transaction the user has yet to
 * end.
 */
#include "interface/objects/content/content_view.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include <giomm/error.h>
#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/paned.h>
#include <gtkmm/textview.h>
#include <gtksourceview/gtksource.h>

#include "interface/datagrid/cell_viewer.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_changes.hpp"
#include "interface/datagrid/grid_paging.hpp"
#include "interface/datagrid/istorable.hpp"
#include "interface/datagrid/member_list.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/content/content_builder.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/storages/Export/export_assistant.hpp"
#include "interface/storages/Import/import_assistant.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/code_extractor.hpp"
#include "vossa/supports/database/carried_bytes.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/supports/database/table_engine.hpp"

namespace orvandel::interface::objects {

using model::data::TableModel;
using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

namespace {

// An empty callback is allowed, so callers that need no answer pass {}. An error travels inside
// the result and is thrown again when the receiver calls get().
void complete(const AsyncCallback<void>& callback, std::exception_ptr error = {}) {
  if (!callback) return;
  callback(error ? std::make_shared<AsyncResult<void>>(error) : std::make_shared<AsyncResult<void>>());
}

// Throws the stored exception again to learn its type. The pointer must hold an exception:
// rethrow_exception has no defined result for an empty one.
std::string message_of(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Glib::Error& e) {
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// One page as the worker reads it.
struct Page {
  std::optional<std::int64_t> rows;
  Glib::RefPtr<TableModel> model;
  std::string sql;
};

// A row without a key whose texts hold what utf8mb4 cannot show reads as '?' there: unless it
// carries those texts' own bytes from the page's read, its UPDATE or DELETE would find a row holding
// '?', or none. Each probe with the name of its row.
std::vector<std::pair<std::string, std::string>> lookalike_probes(
    const std::vector<datagrid::GridChanges::Change>& changes, const TableModel& origin,
    const vossa::contracts::database::IBuildable& builder) {
  std::vector<std::pair<std::string, std::string>> probes;
  for (const auto& change : changes) {
    // An INSERT looks for no existing row, and a change without SQL sends nothing, so neither can
    // hit a wrong row.
    if (change.action == vossa::contracts::database::SqlAction::INSERT || change.sql.empty()) continue;
    auto original = datagrid::IStorable::get_original(*change.row);
    // The probe needs the values as they were read, because the edited ones no longer match the
    // stored row. A row that has no original stands for itself.
    auto probe = builder.build_lookalike_probe(origin, original ? *original : *change.row);
    if (!probe.empty()) probes.emplace_back(std::move(probe), change.name);
  }
  return probes;
}

}  // namespace

// Builds the widgets, applies the settings and connects the signals, but loads nothing: the first
// read waits for initialize. Each part of the settings is tested before use, so without them the
// toolbars show icons only and m_page_size keeps its initial value.
ContentView::ContentView() : Glib::ObjectBase("OrvandelContentView") {
  auto builder = helpers::create_builder("/app/gtk/Objects/Content/content.ui");
  set_child(helpers::get_widget<Gtk::Box>(builder, "root"));
  m_paned = &helpers::get_widget<Gtk::Paned>(builder, "paned");
  m_builder = Gtk::make_managed<ContentBuilder>();
  m_grid = Gtk::make_managed<datagrid::DataGridView>();
  m_paned->set_start_child(*m_builder);
  m_paned->set_end_child(*m_grid);
  datagrid::CellViewer::host_in(*m_grid);

  auto setting = helpers::ServiceHelper::setting();
  const bool minor = setting && setting->get_general() && setting->get_general()->get_toolbar_minor_text();
  const auto style = minor ? widgets::ToolbarStyle::BOTH : widgets::ToolbarStyle::ICON;
  m_builder->get_toolbar().set_style(style);
  m_grid->get_toolbar().set_style(style);
  if (setting && setting->get_datagrid() && setting->get_datagrid()->get_records_limit() > 0)
    m_page_size = setting->get_datagrid()->get_records_limit();
  // At first only the filter bar's toolbar shows.
  m_paned->set_position(m_builder->get_toolbar_height());

  // The empty callback is enough here, since the load shows its own errors.
  m_builder->signal_sql_changed().connect([this] { apply_sql_changed_async({}); });
  // The tab is marked while something is left to save, and only then.
  m_grid->signal_data_changed().connect([this] {
    if (m_grid->get_data_dirty()) return make_dirty_and_event();
    set_modified(false);
    signal_changed().emit();
  });
  m_grid->signal_page_request().connect(sigc::mem_fun(*this, &ContentView::page_request_handler));
  m_grid->signal_save_request().connect([this] { save_async({}); });
  m_grid->signal_transform_request().connect(sigc::mem_fun(*this, &ContentView::transform_request_handler));
  m_builder->signal_data_export().connect([this] { open_wizard<storages::export_::ExportAssistant>(); });
  m_builder->signal_data_import().connect([this] { open_wizard<storages::import::ImportAssistant>(); });
  // Back from a worksheet that ended the transaction, the page tells what its end did to the rows.
  signal_map().connect([this] { check_transaction_end(); });
  // Mapping alone misses a page that stayed visible while the transaction ended elsewhere, so
  // focus entering the page asks as well. m_checking_end keeps the two from running a check at the
  // same time.
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_enter().connect([this] { check_transaction_end(); });
  add_controller(focus);
}

// Finds out what became of rows saved inside the user's transaction once that transaction is over.
// The worker first asks whether it is still open; if so, nothing changes and the next visit asks
// again. Otherwise it probes each saved row, settle turns the answers into fates, and
// told_transaction_end informs the user. Without such saves it returns at once, so it is cheap to
// call on every focus change.
void ContentView::check_transaction_end() {
  using datagrid::GridChanges;
  auto connection = get_connection();
  auto origin = m_grid->get_model_origin();
  if (m_in_transaction.empty() || m_checking_end || !connection || !origin) return;
  // Each row saved is found again as it would be after a lost answer: stored, or not.
  auto saves = std::make_shared<std::vector<Written>>(m_in_transaction);
  std::vector<std::vector<std::string>> probes;
  // The fates are changed in a copy. m_in_transaction must stay as it was, because the transaction
  // may prove to be still open or the read may fail, and the same saves are then checked again
  // later.
  for (auto& save : *saves) {
    for (auto& outcome : save.saved.outcomes)
      if (outcome.fate == GridChanges::Fate::WRITTEN) outcome.fate = GridChanges::Fate::UNKNOWN;
    probes.push_back(GridChanges::probes(save.changes, save.saved.outcomes, *connection->builder(), *origin));
  }
  m_checking_end = true;
  auto* raw = connection.get();
  using Read = std::optional<std::vector<std::vector<GridChanges::Probe>>>;
  connection->run_async<Read>(
      [raw, probes]() -> Read {
        // This has to come before the probes: a session sees its own uncommitted rows, so probing
        // inside the open transaction would find them and say nothing about how it ends.
        if (raw->transaction_status().open) return std::nullopt;
        std::vector<std::vector<GridChanges::Probe>> read;
        for (const auto& list : probes) {
          // Each probe gets a slot, also an empty one that is not run, so that the answers keep
          // the positions of the probes when settle matches them up.
          read.emplace_back(list.size());
          for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].empty()) continue;
            try {
              read.back()[i].rows = raw->execute_as_model(list[i], 1);
            } catch (...) {
              // An error stays with its own probe and the loop goes on, so one unreadable row does
              // not cost the others their answer.
              read.back()[i].error = message_of(std::current_exception());
            }
          }
        }
        return read;
      },
      [this, saves](const std::shared_ptr<AsyncResult<Read>>& result) {
        // Cleared before the result is looked at, so that the early returns below leave the next
        // visit free to check again.
        m_checking_end = false;
        Read read;
        try {
          read = result->get();
        } catch (const Glib::Error& error) {
          LoggingService::warning(nullptr, "reading the session's transaction failed: %s", error.what());
          return;
        }
        // Still open: the rows are the transaction's yet.
        if (!read) return;
        // One row is enough to raise a flag, and both can be raised by different rows. In that
        // case told_transaction_end reports the rollback.
        bool undone = false, unknown = false;
        for (std::size_t i = 0; i < saves->size() && i < read->size(); ++i) {
          auto& save = (*saves)[i];
          GridChanges::settle(save.changes, (*read)[i], save.saved.outcomes);
          for (const auto& outcome : save.saved.outcomes) {
            undone = undone || outcome.fate == GridChanges::Fate::ROLLED_BACK;
            unknown = unknown || outcome.fate == GridChanges::Fate::UNKNOWN;
          }
        }
        // Emptied before the message is shown, so that focus coming back to the page afterwards
        // does not check the same saves a second time.
        m_in_transaction.clear();
        told_transaction_end(undone, unknown);
      },
      get_cancellable());
}

void ContentView::told_transaction_end(bool undone, bool unknown) {
  // With neither flag set, the rows were found stored and there is nothing to tell.
  if (!undone && !unknown) return;
  // Pending edits decide whether the page may be loaded again, since a load replaces the grid's
  // model. Unknown rows without edits lead to a silent reload; unknown rows with edits lead to a
  // message and no reload; undone rows always lead to a message, after a reload if nothing is
  // pending.
  const bool pending = m_grid->get_data_dirty();
  if (!pending)
    build_content_view_async(m_builder->get_columns(), m_builder->get_wheres(), m_builder->get_orders(), m_page,
                             m_page_size, {});
  // Rows no key finds again (a view, a table without one): the page, loaded again, shows the table.
  if (!undone && !pending) return;
  if (!undone) {
    dialogs::MessageBox::information(
        *this, _("The open transaction has ended"),
        _("The session's transaction ended, and whether it kept the rows this page saved into it is not known. "
          "Refresh the page to see what the table holds; its pending edits are kept until then."));
    return;
  }
  dialogs::MessageBox::information(
      *this, _("The open transaction was rolled back"),
      pending ? _("The session's transaction ended without the rows this page saved into it (a ROLLBACK undid them). "
                  "Refresh the page to see what the table holds; its pending edits are kept until then.")
              : _("The session's transaction ended without the rows this page saved into it (a ROLLBACK undid them). "
                  "The page shows what the table holds now."));
}

// The wizards start on this page's table.
template <class Wizard> void ContentView::open_wizard() {
  auto connection = get_connection();
  if (!connection) return;
  // release() gives up the smart pointer's hold, so from here the window is in the hands of
  // present_owned. The cast yields null while the page sits in no Gtk::Window, and the wizard then
  // has no parent.
  helpers::present_owned(Wizard::create(connection, get_database(), get_schema(), get_object()).release(),
                         dynamic_cast<Gtk::Window*>(get_root()));
}

// Within a destructor the call resolves to this class's own close(), so a running count is
// cancelled even if the page was never closed explicitly.
ContentView::~ContentView() { close(); }

Gtk::Widget* ContentView::get_default_focus() { return m_grid; }

// The count runs on a cancellable of its own, so that a new load can stop it without touching the
// page's other jobs. Closing therefore has to cancel it separately from what Worksheet::close()
// does.
void ContentView::close() {
  if (m_count_cancellable) m_count_cancellable->cancel();
  Worksheet::close();
}

// The format must contain "%1", where the message is put in.
void ContentView::show_error(const std::string& format, const std::string& message) {
  dialogs::MessageBox::error(*this, Glib::ustring::compose(format, message), "");
}

// This is a switch, not a counter: a second true returns at once, so overlapping loads emit one
// signal and a single false ends the reading state.
void ContentView::set_reading(bool reading) {
  if (reading == m_reading) return;
  m_reading = reading;
  m_grid->set_reading(reading);
  m_signal_reading.emit(reading);
}

// Reads the column descriptions before the first page, because the page query depends on them:
// exact_columns must know which columns need a special reading, and describe_columns takes keys
// and defaults from them.
void ContentView::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                             const std::string& object, const std::string& extend) {
  Worksheet::initialize(connection, database, schema, object, extend);
  m_grid->initialize(helpers::ServiceHelper::setting(), true);
  std::vector<std::string> languages;
  // The list ends in a null pointer, which stops the loop.
  for (const char* const* language = vossa::supports::data::extractors::CodeExtractor::LANGUAGES; *language; ++language)
    languages.emplace_back(*language);
  m_grid->update_transform_languages(languages);

  m_meta_table = model::meta::MetaTable::create_with_names(database, schema, object);
  if (!connection) return;
  // The worker fills the very object m_meta_table points to, so nothing has to be copied back, and
  // its own reference keeps that object alive while the job runs.
  auto meta = m_meta_table;
  auto* raw = connection.get();
  set_reading(true);
  connection->run_async<bool>(
      [raw, meta] {
        raw->adapter()->fill_meta_object(*meta, true, true);
        return true;
      },
      [this, connection](const std::shared_ptr<AsyncResult<bool>>& result) {
        try {
          result->get();
        } catch (...) {
          show_error(_("Failed to load columns: %1"), message_of(std::current_exception()));
        }
        // A failed read gets here too: once the error is shown, the filter bar and the first page
        // go on with whatever columns were read.
        m_builder->initialize(connection, m_meta_table);
        m_initialized = true;
        // The first page's read takes over; should it not start, nothing is read.
        set_reading(false);
        build_content_view_async("*", "", "", 1, m_page_size, {});
      },
      get_cancellable());
}

// Loads a page in two steps: the worker runs the page query and the grid is filled, then
// count_async fetches the total. The callback is answered after the count, or earlier when the
// load fails or a newer one replaces it; being replaced is not reported as an error. Pages count
// from 1 and the limit must be positive, otherwise the callback gets INVALID_ARGUMENT at once.
void ContentView::build_content_view_async(const std::string& columns, const std::string& wheres,
                                           const std::string& orders, int page, int limit,
                                           AsyncCallback<void> callback) {
  auto connection = get_connection();
  if (!connection || limit <= 0 || page < 1) {
    return complete(callback, std::make_exception_ptr(Gio::Error(Gio::Error::INVALID_ARGUMENT, "no page to load")));
  }
  // Set before the query runs, so m_page is the page asked for, even while the grid still shows
  // the previous one.
  m_page = page;
  // Page 3 at 1000 rows starts at offset 2000. The cast comes before the multiplication because
  // the product can outgrow a 32-bit int: page 3000000 at 1000 rows starts at 2999999000.
  const std::int64_t offset = static_cast<std::int64_t>(page - 1) * limit;
  auto statement = connection->statement();
  const std::string count_sql = statement->show_effected(get_database(), get_schema(), m_object, wheres);
  // Both are filled by exact_columns inside the call that builds page_sql, so that call must come
  // before anything reads them. If both stay empty, the query needs no special reading and is
  // shown as it is sent.
  std::map<std::string, std::string> rounded;
  std::vector<std::size_t> carried;
  const std::string page_sql = statement->show_content(
      get_database(), get_schema(), m_object, exact_columns(columns, rounded, carried), wheres, orders, offset, limit);
  // The user sees the query as written, not the exact reading of its FLOAT columns nor the bytes
  // read beside its texts.
  const std::string shown_sql =
      rounded.empty() && carried.empty()
          ? page_sql
          : statement->show_content(get_database(), get_schema(), m_object, columns, wheres, orders, offset, limit);
  const std::string schema = get_schema(), table = m_object;
  // If load 4 answers after load 5 was asked for, it finds m_generation at 5 and only completes
  // its callback. It must not end the reading state either, since that now belongs to load 5.
  const std::uint64_t generation = ++m_generation;
  set_reading(true);
  // The count of an older load has no use any more.
  if (m_count_cancellable) m_count_cancellable->cancel();
  m_count_cancellable.reset();
  // The exchange empties the member before the call, so a callback that starts another load cannot
  // be answered twice.
  if (auto superseded = std::exchange(m_count_callback, nullptr)) complete(superseded);
  m_counting = false;
  // The last count stands for this filter until the new one comes.
  if (wheres != m_counted_wheres) m_rows_known = false;
  auto* raw = connection.get();
  connection->run_async<Page>(
      [raw, page_sql, shown_sql, rounded, carried, schema, table, meta = m_meta_table] {
        // This part runs on the worker, so it uses captured values and touches no widget. If the
        // page has both kinds of columns, carry works on the model restore returned, so that the
        // page ends up with both results.
        Page result;
        result.model = raw->execute_as_model(page_sql, 1);
        if (!rounded.empty())
          result.model =
              vossa::supports::database::ExactRead::restore(*result.model, rounded, schema, table, meta.get());
        if (!carried.empty()) result.model = vossa::supports::database::CarriedBytes::carry(*result.model, carried);
        result.sql = shown_sql;
        return result;
      },
      [this, generation, page, limit, wheres, count_sql, callback](const std::shared_ptr<AsyncResult<Page>>& result) {
        // A later load has been asked for: its answer counts, not this one.
        if (generation != m_generation) return complete(callback);
        set_reading(false);
        Page loaded;
        try {
          loaded = result->get();
        } catch (...) {
          // The return below comes before the grid is touched, so it keeps the rows it had.
          const auto error = std::current_exception();
          show_error(_("Error occurred: %1"), message_of(error));
          return complete(callback, error);
        }
        m_message = loaded.sql;
        signal_property_changed().emit("message");
        m_model = loaded.model;
        // The table may have changed engine since the last save asked.
        m_engine_asked = false;
        // The page shows what the table holds now: nothing is left to read again.
        drop_unsettled();
        // Done before the grid loads the model, so that it starts with the final key flags,
        // defaults and members.
        describe_columns(*m_model);
        m_builder->set_preview_text(loaded.sql);
        m_grid->load(m_model);
        // The -1 stands for a total not yet known. While only the page changes, the filter is the
        // same and the last total stays in view until the new count replaces it.
        m_grid->update_page_info(m_rows_known ? m_rows : -1, limit, m_pages, page);
        m_grid->update_toolbar_classes(false);
        // A place handed over before any model existed was kept by set_place; only now are there
        // rows to move to.
        if (m_pending_place) {
          m_grid->set_cursor_position(m_pending_place->row, m_pending_place->column);
          m_pending_place.reset();
        }
        // Kept in a member and not captured by the count, so that a newer load can still answer it
        // when this count's own result is dropped.
        m_count_callback = callback;
        count_async(count_sql, wheres, limit, generation);
      },
      get_cancellable());
}

// Fetches the total for the page just shown. The answer is used only if the page is still open and
// no newer load has begun; whoever takes m_count_callback out of its member is the one who answers
// it.
void ContentView::count_async(const std::string& count_sql, const std::string& wheres, int limit,
                              std::uint64_t generation) {
  auto connection = get_connection();
  if (!connection) return complete(std::exchange(m_count_callback, nullptr));
  m_counting = true;
  m_count_cancellable = Gio::Cancellable::create();
  auto closing = get_cancellable();
  connection->execute_as_scalar_async(
      count_sql,
      [this, closing, wheres, limit, generation](const std::shared_ptr<AsyncResult<model::data::ValuePtr>>& result) {
        // The order matters: a closed page may no longer exist, so the captured cancellable is
        // asked before m_generation, which is read through this.
        if (closing->is_cancelled() || generation != m_generation) return;
        m_counting = false;
        auto callback = std::exchange(m_count_callback, nullptr);
        model::data::ValuePtr value;
        try {
          value = result->get();
        } catch (...) {
          const auto error = std::current_exception();
          show_error(_("Error occurred: %1"), message_of(error));
          return complete(callback, error);
        }
        std::int64_t rows = 0;
        try {
          // The number is read through its text, whatever type the value has. A missing value
          // counts as 0 rows, and so does a text that stoll cannot read.
          rows = value ? std::stoll(value->to_string()) : 0;
        } catch (const std::exception&) {
          rows = 0;
        }
        m_rows = rows;
        m_rows_known = true;
        // The total is remembered with the filter it was counted for; the next load compares its
        // own filter with this one to decide whether the total may stay in view.
        m_counted_wheres = wheres;
        m_pages = datagrid::GridPaging::pages(rows, limit);
        LoggingService::info(nullptr, "SQL: table: %s, rows: %lld", m_object.c_str(), static_cast<long long>(m_rows));
        m_grid->update_page_info(m_rows, limit, m_pages, m_grid->get_page_active());
        complete(callback);
      },
      m_count_cancellable);
}

ContentView::Place ContentView::get_place() {
  Place place;
  m_grid->get_cursor_position(place.row, place.column);
  place.has_cursor = true;
  return place;
}

// Without a model there are no rows to move to, so the place waits for the first load to apply it.
// A place that has no cursor changes nothing.
void ContentView::set_place(const Place& place) {
  if (!place.has_cursor) return;
  if (m_model) m_grid->set_cursor_position(place.row, place.column);
  else m_pending_place = place;
}

void ContentView::page_request_handler(int page, int limit) {
  // A page of no rows would never end: such a size is refused.
  if (limit <= 0) {
    LoggingService::warning(nullptr, "page size %d refused", limit);
    return;
  }
  // The size is kept, so later loads use it too, such as the one after a filter change.
  m_page_size = limit;
  build_content_view_async(m_builder->get_columns(), m_builder->get_wheres(), m_builder->get_orders(), page, limit, {});
}

// A changed filter starts again at page 1, because the page shown before may lie beyond the end of
// the new result.
void ContentView::apply_sql_changed_async(AsyncCallback<void> callback) {
  build_content_view_async(m_builder->get_columns(), m_builder->get_wheres(), m_builder->get_orders(), 1, m_page_size,
                           std::move(callback));
}

// Throws the error the load ended with, if there was one.
void ContentView::apply_sql_changed_finish(const std::shared_ptr<AsyncResult<void>>& result) { result->get(); }

namespace {

// A column's default as the table declares it, for the rows the grid adds.
model::data::ColumnModel::Default default_of(const model::meta::MetaColumn& column) {
  // The tests go from special to plain. An empty text means that no default is declared, so a
  // default that is the empty string is recognised by its own test. A plain 0 becomes the value
  // "0", CURRENT_TIMESTAMP marked as an expression becomes an expression, and NULL marked so
  // leaves both unset.
  model::data::ColumnModel::Default declared;
  const std::string& value = column.get_default_value();
  if (value.empty()) return declared;
  if (vossa::contracts::database::is_empty_string_default(value)) {
    declared.value = "";
  } else if (column.get_attribute_or("DEFAULT_EXPRESSION") == "true") {
    // NULL reads as an expression; CURRENT_TIMESTAMP and the like are the server's to work out.
    if (g_ascii_strcasecmp(value.c_str(), "NULL") != 0) declared.expression = value;
  } else {
    declared.value = value;
  }
  return declared;
}

}  // namespace

// The table's primary key, as read with its columns, decides which columns find a row; the
// result's own key flags stay where the table has no primary key (a unique key then serves). Each
// column also learns its default and, for an ENUM or SET, its members; the grid learns the columns
// the server sets on every change.
void ContentView::describe_columns(TableModel& model) const {
  if (!m_meta_table) return;
  std::vector<std::string> keys, generated, updated;
  for (const auto& column : m_meta_table->get_columns()) {
    if (column->get_is_primary_key()) keys.push_back(column->get_name());
    if (vossa::helpers::DatabaseHelper::is_generated(*column)) generated.push_back(column->get_name());
    if (column->get_update_timestamp()) updated.push_back(column->get_name());
  }
  m_grid->set_updated_by_server(std::move(updated));
  for (auto& column : model.get_columns()) {
    // The original name comes first, so that a column shown under an alias still finds its
    // description in the table.
    const std::string& name = column->get_original_name().empty() ? column->get_name() : column->get_original_name();
    unsigned flags = column->get_flags();
    if (!keys.empty()) {
      // The flag is cleared on every column before it is set on the key's own. If the key is id
      // and the result also flagged code, only id keeps the flag.
      flags &= ~static_cast<unsigned>(model::data::COLUMN_PRIMARY_KEY);
      if (std::find(keys.begin(), keys.end(), name) != keys.end()) flags |= model::data::COLUMN_PRIMARY_KEY;
    }
    // The result does not tell a generated column; the grid shows it read-only and saves never write it.
    if (std::find(generated.begin(), generated.end(), name) != generated.end()) flags |= model::data::COLUMN_GENERATED;
    column->set_flags(flags);
    for (const auto& meta : m_meta_table->get_columns()) {
      if (meta->get_name() != name) continue;
      column->set_default(default_of(*meta));
      if (!meta->get_enum_values().empty()) column->set_members(datagrid::MemberList::parse(meta->get_enum_values()));
      break;
    }
  }
}

// Writes the column list the page query really sends. Take id, price and note in a table without a
// primary key, where price is rounded and note may blur: the list holds an item for each of the
// three, then the bytes of note; rounded gets price, and carried gets 2, the position of note.
// Both containers must come in empty. If no column needs this, the text is returned as given.
std::string ContentView::exact_columns(const std::string& columns, std::map<std::string, std::string>& rounded,
                                       std::vector<std::size_t>& carried) const {
  using vossa::supports::database::CarriedBytes;
  using vossa::supports::database::ExactRead;
  if (!m_meta_table) return columns;
  const auto& metas = m_meta_table->get_columns();
  // Without a primary key a row is found by all its values (a unique key may hold NULL).
  const bool keyless =
      std::none_of(metas.begin(), metas.end(), [](const auto& column) { return column->get_is_primary_key(); });
  auto blurs = [keyless](const model::meta::MetaColumn& column) {
    return keyless && CarriedBytes::may_blur(column.get_charset());
  };
  if (std::none_of(metas.begin(), metas.end(),
                   [&](const auto& column) { return ExactRead::is_rounded(*column) || blurs(*column); }))
    return columns;
  std::vector<std::string> names;
  if (columns == "*") {
    // What "*" reads: every column but the invisible ones.
    for (const auto& column : metas)
      if (column->get_attribute("INVISIBLE") != "true") names.push_back(column->get_name());
  } else if (columns == m_builder->get_columns()) {
    // Names are not parsed back out of a text. Only the list the filter bar itself built can be
    // matched with the names it was made from; any other list goes out unchanged.
    names = m_builder->get_column_names();
  } else {
    return columns;
  }
  // The bytes are collected apart and appended after the last column, so that the columns the user
  // chose keep their positions and the numbers in carried stay right.
  std::string list, bytes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& name = names[i];
    auto meta =
        std::find_if(metas.begin(), metas.end(), [&](const auto& column) { return column->get_name() == name; });
    const bool is_rounded = meta != metas.end() && ExactRead::is_rounded(**meta);
    if (is_rounded) rounded[name] = name;
    list += (list.empty() ? "" : ", ") + ExactRead::item(name, is_rounded);
    if (meta != metas.end() && blurs(**meta)) {
      carried.push_back(i);
      bytes += ", " + CarriedBytes::item(name);
    }
  }
  if (list.empty()) {
    carried.clear();
    return columns;
  }
  return list + bytes;
}

void ContentView::save_async(AsyncCallback<void> callback) {
  const std::string mode = m_grid->get_mode();
  if (mode == "live" || mode == "cache" || mode == "transaction") return save_data_async(std::move(callback));
  // There is nothing to write in other modes, but the caller still gets an answer. It is posted to
  // the main loop, so it does not arrive before this call has returned.
  vossa::foundation::invoke_on_main_loop([callback] { complete(callback); });
}

void ContentView::save_finish(const std::shared_ptr<AsyncResult<void>>& result) { result->get(); }

// A save runs in a fixed order: finish the open cell, settle the rows the last save left unknown,
// collect the changes with deletions first, run them on the worker, read rows of unknown fate
// again, and let finish_save update the grid and tell the user. Errors reach the callback as well
// as the message box.
void ContentView::save_data_async(AsyncCallback<void> callback) {
  // A cell still being typed into is part of the save, whatever started it.
  m_grid->commit_edit();
  auto connection = get_connection();
  if (!connection || !m_grid->get_model_origin()) {
    vossa::foundation::invoke_on_main_loop([callback] { complete(callback); });
    return;
  }
  // Nothing goes before the rows of unknown fate are read again: a second INSERT would store one twice.
  if (m_unsettled) {
    // The answer may come after the page was closed. The captured cancellable tells, and then
    // neither this nor the callback is used.
    auto cancellable = get_cancellable();
    read_again_async(*m_unsettled, [this, cancellable, callback](Written settled) {
      if (cancellable->is_cancelled()) return;
      // Cleared first and set again below only if some row is still unknown. The repeated save
      // therefore passes this block and cannot loop through it.
      m_unsettled.reset();
      datagrid::GridChanges::apply(*m_grid, settled.changes, settled.saved.outcomes);
      m_grid->settle_dirty();
      const auto report = datagrid::GridChanges::report(settled.changes, settled.saved);
      if (!datagrid::GridChanges::has_unknown(settled.saved.outcomes)) {
        dialogs::MessageBox::information(*this, _("The rows of the last save were read again"), report.detail);
        // Every fate is known now, so the save starts over and collects what is still pending.
        return save_data_async(callback);
      }
      m_unsettled = settled;
      const std::string heading = _("the rows of the last save could not be read again");
      dialogs::MessageBox::error(*this, Glib::ustring::compose(_("Failed to save data: %1"), heading), report.detail);
      // Nothing new was sent in this case; the pending edits wait until a later save manages to
      // read the rows.
      complete(callback, std::make_exception_ptr(Gio::Error(Gio::Error::FAILED, heading)));
    });
    return;
  }
  std::vector<datagrid::GridChanges::Change> changes;
  try {
    // A failure here comes before anything is sent, so the edits all stay pending.
    changes = datagrid::GridChanges::collect(*m_grid, *connection->builder());
  } catch (const Glib::Error& error) {
    show_error(_("Failed to save data: %1"), error.what());
    vossa::foundation::invoke_on_main_loop(
        [callback, error = std::make_exception_ptr(error)] { complete(callback, error); });
    return;
  }
  // Deleted rows go first, so that a new row may take the key a deleted one had.
  std::stable_partition(changes.begin(), changes.end(), [](const datagrid::GridChanges::Change& change) {
    // The partition is stable, so each group keeps its order: update A, delete B, insert C, delete
    // D becomes B, D, A, C.
    return change.action == vossa::contracts::database::SqlAction::DELETE;
  });
  // Taken after the reordering, because outcomes are matched with changes by index from here on.
  // Changing the order of the list later would assign results to the wrong rows.
  auto statements = datagrid::GridChanges::statements(changes);
  auto probes = lookalike_probes(changes, *m_grid->get_model_origin(), *connection->builder());

  auto* raw = connection.get();
  const std::string schema = get_schema().empty() ? get_database() : get_schema();
  // What the worker hands back: whether the table's engine keeps transactions (none: not known), and
  // what the save did.
  using Run = std::pair<std::optional<bool>, datagrid::GridChanges::Saved>;
  // The outer optional tells whether the engine was already asked for this page, the inner one
  // holds the answer, which may itself be "not known". An empty outer value makes the worker ask;
  // an empty inner value does not make it ask again.
  std::optional<std::optional<bool>> known;
  if (m_engine_asked) known = m_transactional;
  connection->run_async<Run>(
      [raw, statements, probes, schema, table = m_object, known] {
        Run run{false, {}};
        if (statements.empty()) return run;
        // All probes run before the first statement, so one row that cannot be told apart stops
        // the whole save with nothing changed.
        for (const auto& [probe, name] : probes)
          if (raw->execute_as_model(probe)->get_n_rows() > 0)
            throw Gio::Error(Gio::Error::FAILED,
                             Glib::ustring::compose(_("%1 cannot be told apart from other rows: a text in it holds "
                                                      "characters this connection reads as '?', so its save could "
                                                      "change another row. A key on the table tells its rows apart"),
                                                    name));
        run.first = known ? *known : vossa::supports::database::TableEngine::transactional(*raw, schema, table);
        // Not known to be whole: each row is told as the server answers it.
        run.second = datagrid::GridChanges::execute(*raw, statements, run.first.value_or(false));
        return run;
      },
      [this, changes, callback](const std::shared_ptr<AsyncResult<Run>>& result) {
        Written written{changes, {}};
        try {
          auto run = result->get();
          // Without statements the worker returns before it looks at the engine, so an empty save
          // must not record an answer.
          if (!run.second.outcomes.empty()) {
            m_engine_asked = true;
            // This stays an optional because finish_save separates two cases: !m_transactional
            // means the answer is not known, while m_transactional == false means the table is
            // known to keep no transactions.
            m_transactional = run.first;
          }
          written.saved = std::move(run.second);
        } catch (...) {
          // Nothing is known to have been sent.
          written.saved.outcomes.assign(
              changes.size(), {-1, message_of(std::current_exception()), {}, datagrid::GridChanges::Fate::NOT_SENT});
        }
        // Only a save with unknown rows takes the detour of reading them again, so that
        // finish_save works with fates that are as certain as they can be.
        if (!datagrid::GridChanges::has_unknown(written.saved.outcomes)) return finish_save(written, callback);
        auto cancellable = get_cancellable();
        read_again_async(std::move(written), [this, cancellable, callback](Written settled) {
          if (!cancellable->is_cancelled()) finish_save(settled, callback);
        });
      },
      get_cancellable());
}

// Runs the probes for the rows of unknown fate, lets settle rewrite their outcomes and passes the
// whole save to done. A failed read is no failure of this call: it becomes the error of each row.
// Without a connection the save is passed on unchanged. The job is not tied to the page's
// cancellable, so done must check for itself that the page is still open.
void ContentView::read_again_async(Written written, std::function<void(Written)> done) {
  auto connection = get_connection();
  auto origin = m_grid->get_model_origin();
  std::vector<std::string> probes;
  if (connection && origin)
    probes = datagrid::GridChanges::probes(written.changes, written.saved.outcomes, *connection->builder(), *origin);
  if (!connection) return done(std::move(written));
  auto* raw = connection.get();
  // Held by pointer because the lambda's captures are const, yet the outcomes are settled in place
  // and then moved out.
  auto shared = std::make_shared<Written>(std::move(written));
  connection->run_async<std::vector<datagrid::GridChanges::Probe>>(
      [raw, probes] { return datagrid::GridChanges::read_again(*raw, probes); },
      [shared, done](const std::shared_ptr<AsyncResult<std::vector<datagrid::GridChanges::Probe>>>& result) {
        std::vector<datagrid::GridChanges::Probe> read;
        try {
          read = result->get();
        } catch (...) {
          // The one error is repeated for each change, so that settle still finds an answer at
          // every index.
          read.assign(shared->changes.size(), {{}, message_of(std::current_exception())});
        }
        datagrid::GridChanges::settle(shared->changes, read, shared->saved.outcomes);
        done(std::move(*shared));
      });
}

// Brings the grid in line with what the save did and tells the user. The callback succeeds only if
// apply returned no errors; otherwise it gets an error with the text of the refusal. Rows of
// unknown fate move to m_unsettled, and rows written inside the user's transaction are also kept
// for check_transaction_end.
void ContentView::finish_save(const Written& written, AsyncCallback<void> callback) {
  using datagrid::GridChanges;
  const auto& outcomes = written.saved.outcomes;
  // What reached the table is saved; every other row stays pending.
  const auto errors = GridChanges::apply(*m_grid, written.changes, outcomes);
  // The rows of unknown fate stay held until the next save reads them again.
  if (GridChanges::has_unknown(outcomes)) {
    // Changes and outcomes are copied in pairs to stay parallel. From the fates written, unknown,
    // refused only the second pair is held.
    Written unsettled;
    for (std::size_t i = 0; i < written.changes.size() && i < outcomes.size(); ++i) {
      if (outcomes[i].fate != GridChanges::Fate::UNKNOWN) continue;
      unsettled.changes.push_back(written.changes[i]);
      unsettled.saved.outcomes.push_back(outcomes[i]);
    }
    // The way the save ran goes along, since the next save builds its report from this object.
    unsettled.saved.way = written.saved.way;
    m_unsettled = std::move(unsettled);
  }
  // Rows edited while the save ran keep their edits for the next one.
  m_grid->settle_dirty();
  // If all went well in the end, this turns the silent success into a warning that the server's
  // confirmation was lost.
  const bool read_again = std::any_of(outcomes.begin(), outcomes.end(),
                                      [](const GridChanges::Outcome& outcome) { return outcome.read_again; });
  const std::string lost_answer = _("The connection was lost before the server confirmed the save");
  if (errors.empty()) {
    // A row edited while the save ran is still dirty, so the tab can keep its mark after a
    // successful save.
    if (!m_grid->get_data_dirty()) set_modified(false);
    signal_changed().emit();
    if (read_again) {
      dialogs::MessageBox::warning(*this, lost_answer, GridChanges::report(written.changes, written.saved).detail);
    } else if (written.saved.users && !outcomes.empty() && !(m_told_users && m_grid->get_mode() == "live")) {
      // The transaction is the user's: the save neither commits nor ends it.
      if (written.saved.way == GridChanges::Way::STATEMENTS && !m_transactional)
        dialogs::MessageBox::information(
            *this, _("Saved in the open transaction's session"),
            _("This session has a transaction open (begun in a worksheet, or autocommit is off), but whether the "
              "table keeps transactions is not known (a view whose base tables cannot be read, or differ): a "
              "ROLLBACK may or may not undo these rows."));
      else if (written.saved.way == GridChanges::Way::STATEMENTS)
        dialogs::MessageBox::information(
            *this, _("Saved outside the open transaction"),
            _("This session has a transaction open (begun in a worksheet, or autocommit is off), but the table keeps "
              "no transactions: the rows are stored now, and a ROLLBACK does not undo them."));
      else
        dialogs::MessageBox::information(
            *this, _("Saved inside the open transaction"),
            _("This session has a transaction open (begun in a worksheet, or autocommit is off). The rows were "
              "written inside it and are not committed: COMMIT in the worksheet stores them, and ROLLBACK undoes "
              "them with the rest of the transaction."));
      // In "live" mode this keeps the message from coming back with each save; the other modes
      // show it every time. A save that writes rows outside a user's transaction clears it below,
      // so the next transaction is announced again.
      m_told_users = true;
    }
    if (!written.saved.users && !outcomes.empty()) m_told_users = false;
    // Rows of a table known to keep no transactions are stored whatever the transaction's end.
    if (written.saved.users && !outcomes.empty() &&
        !(written.saved.way == GridChanges::Way::STATEMENTS && m_transactional == false))
      m_in_transaction.push_back(written);
    return complete(callback);
  }
  const auto report = GridChanges::report(written.changes, written.saved);
  LoggingService::error(nullptr, "execute_no_query_async sql failed: %s", report.refused.c_str());
  // The heading names the refusal unless something weighs more: rows whose storage is unknown come
  // first, then a lost confirmation. The callback gets the refusal in each case.
  std::string heading = Glib::ustring::compose(_("Failed to save data: %1"), report.refused);
  if (m_unsettled)
    heading = Glib::ustring::compose(_("Failed to save data: %1"), _("whether the rows were stored is unknown"));
  else if (read_again) heading = lost_answer;
  dialogs::MessageBox::error(*this, heading, report.detail);
  complete(callback, std::make_exception_ptr(Gio::Error(Gio::Error::FAILED, report.refused)));
}

// Releases the rows held since a save of unknown outcome, once a new page has been read. The rows
// are taken from m_unsettled, so it is reset last.
void ContentView::drop_unsettled() {
  if (!m_unsettled) return;
  datagrid::IStorable::Rows rows;
  for (const auto& change : m_unsettled->changes) rows.push_back(change.row);
  m_grid->end_saving(rows);
  m_unsettled.reset();
}

// Throws the error the save ended with, if there was one.
void ContentView::save_data_finish(const std::shared_ptr<AsyncResult<void>>& result) { result->get(); }

// Writes the model as text into the grid's editor, sets the highlighting that fits the format and
// selects the whole text. If the conversion throws a Glib::Error, the message is shown and the
// highlighting, selection and focus stay as they were.
void ContentView::transform_request_handler(datagrid::DataGridView& grid, const Glib::RefPtr<TableModel>& model,
                                            const std::string& format, bool transposed, const std::string& separator,
                                            bool header) {
  if (!model) return;
  auto& editor = grid.get_editor();
  try {
    to_buffer(*editor.get_buffer().get(), get_connection(), m_meta_table, *model, format, transposed, separator,
              header);
  } catch (const Glib::Error& error) {
    dialogs::MessageBox::error(*this, error.what(), "");
    return;
  }
  std::string language;
  // A format's name serves as the language id, with two exceptions: "dsv" and "pretty" get no
  // highlighting, and the five SQL formats share one language, so "update" is shown as "sql".
  if (format == "dsv" || format == "pretty") language = "";
  else if (format == "insert" || format == "values" || format == "update" || format == "delete" || format == "where")
    language = "sql";
  else language = format;
  // The view may show a plain text buffer: it is checked before it is cast.
  if (auto* plain = editor.get_buffer()->gobj(); GTK_SOURCE_IS_BUFFER(plain)) {
    // The default manager belongs to GtkSourceView and is not freed here. For an id it does not
    // know it returns null, which switches highlighting off just as an empty language does.
    auto* manager = gtk_source_language_manager_get_default();
    gtk_source_buffer_set_language(
        GTK_SOURCE_BUFFER(plain),
        language.empty() ? nullptr : gtk_source_language_manager_get_language(manager, language.c_str()));
  }
  auto buffer = editor.get_buffer();
  buffer->select_range(buffer->begin(), buffer->end());
  editor.grab_focus();
}

}  // namespace orvandel::interface::objects
