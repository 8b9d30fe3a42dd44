#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <glibmm/refptr.h>
#include <sigc++/signal.h>

#include "interface/contracts/ide/idata_sheet.hpp"
#include "interface/contracts/ide/ikeeps_place.hpp"
#include "interface/contracts/itransformable.hpp"
#include "interface/datagrid/grid_changes.hpp"
#include "interface/objects/worksheet.hpp"

namespace Gtk {
class Paned;
}
namespace orvandel::model::data {
class RowModel;
class TableModel;
}  // namespace orvandel::model::data
namespace orvandel::model::meta {
class MetaTable;
}

namespace orvandel::interface::objects {

class ContentBuilder;

// The table data browser: the rows of one table page by page in a data grid, with the filter bar
// above it, and the grid's edits written back to the table: deleted rows first, then inserted and
// updated rows in model order, one statement each.
//
// Pages and saves run on the connection's worker. A row is found by its table's primary or unique
// key as it was before the edit (all columns and LIMIT 1 without a key); a statement that does not
// affect exactly one row fails the save, and unsaved rows stay pending. A save is whole wherever the
// table's engine has transactions, in every submit mode: a refused row rolls the save back. Without
// them the save stops at the refused row and says row by row what was written. The page shares its
// session with the worksheets: a save inside a transaction open there leaves it open, and says so.
// Rows whose fate a lost connection left unknown are read again on a connection of their own at
// once and before the next save; until then they are not sent again.
class ContentView : public Worksheet,
                    public contracts::ide::IDataSheet,
                    public contracts::ITransformable,
                    public contracts::ide::IKeepsPlace {
public:
  using Connection = contracts::ide::IWorksheet::Connection;

  ContentView();
  ~ContentView() override;

  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;
  // Stops the count on its way too.
  void close() override;
  Gtk::Widget* get_default_focus() override;
  bool get_server_edits() const override { return get_dirty(); }
  // Saves the pending edits in the submit modes "live", "cache" and "transaction" (any other mode
  // saves nothing), the cell being edited included: Ctrl+S and the Save button end up here.
  void save_async(vossa::foundation::AsyncCallback<void> callback) override;
  // The layout keeps the grid's cursor; one put back before the rows are in takes them when they come.
  Place get_place() override;
  void set_place(const Place& place) override;
  void save_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;
  void save_data_async(vossa::foundation::AsyncCallback<void> callback);
  void save_data_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result);
  // Reloads page 1 with the filter bar's columns, condition and order.
  void apply_sql_changed_async(vossa::foundation::AsyncCallback<void> callback);
  void apply_sql_changed_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result);
  // Loads one page; `page` from 1, `limit` above 0.
  void build_content_view_async(const std::string& columns, const std::string& wheres, const std::string& orders,
                                int page, int limit, vossa::foundation::AsyncCallback<void> callback);

  datagrid::DataGridView* get_datagrid() override { return m_grid; }
  Exporters& get_exporters() override { return m_exporters; }
  ContentBuilder& get_builder() { return *m_builder; }
  const std::shared_ptr<orvandel::model::meta::MetaTable>& get_meta_table() const { return m_meta_table; }
  const Glib::RefPtr<orvandel::model::data::TableModel>& get_model() const { return m_model; }
  // The rows of the table under the filter, and its pages; what the last count said, while a newer
  // one is on its way (get_counting).
  std::int64_t get_rows() const { return m_rows; }
  int get_pages() const { return m_pages; }
  bool get_counting() const { return m_counting; }
  int get_page_size() const { return m_page_size; }
  // True once the columns are read and the first page load has been started.
  bool get_initialized() const { return m_initialized; }
  // While the page reads its columns or the rows of the last page asked for, until that read
  // answers or fails (an older read's answer ends nothing); the count that follows is no read.
  bool get_reading() const { return m_reading; }
  sigc::signal<void(bool)>& signal_reading() { return m_signal_reading; }

private:
  void page_request_handler(int page, int limit);
  void transform_request_handler(datagrid::DataGridView& grid,
                                 const Glib::RefPtr<orvandel::model::data::TableModel>& model,
                                 const std::string& format, bool transposed, const std::string& separator, bool header);
  // Tells the model's columns what the table's columns say: primary key, generated, default and
  // the members of an ENUM or SET.
  void describe_columns(orvandel::model::data::TableModel& model) const;
  // The select list of a page for `columns` ("*" or the builder's choice): a FLOAT read exactly,
  // its name put into `rounded` for ExactRead::restore; on a table without a primary key, the own
  // bytes of each text its reading may blur after the list, the places of their columns put into
  // `carried` for CarriedBytes::carry.
  std::string exact_columns(const std::string& columns, std::map<std::string, std::string>& rounded,
                            std::vector<std::size_t>& carried) const;
  void show_error(const std::string& format, const std::string& message);
  void set_reading(bool reading);
  template <class Wizard> void open_wizard();
  void count_async(const std::string& count_sql, const std::string& wheres, int limit, std::uint64_t generation);
  // A save's changes and what became of them.
  struct Written {
    std::vector<datagrid::GridChanges::Change> changes;
    datagrid::GridChanges::Saved saved;
  };
  // Reads the rows of unknown fate again on a connection of their own and settles them.
  void read_again_async(Written written, std::function<void(Written)> done);
  // Applies what a save did to the grid and tells the user.
  void finish_save(const Written& written, vossa::foundation::AsyncCallback<void> callback);
  // Forgets the rows held for reading again (a page loaded anew shows what the table holds).
  void drop_unsettled();

  Gtk::Paned* m_paned = nullptr;
  ContentBuilder* m_builder = nullptr;
  datagrid::DataGridView* m_grid = nullptr;
  Exporters m_exporters;
  Glib::RefPtr<orvandel::model::data::TableModel> m_model;
  std::shared_ptr<orvandel::model::meta::MetaTable> m_meta_table;
  std::int64_t m_rows = 0;
  int m_pages = 0;
  int m_page_size = 1000;
  bool m_initialized = false;
  bool m_reading = false;
  sigc::signal<void(bool)> m_signal_reading;
  // Each load takes a number; an answer to an older load than the last is dropped.
  std::uint64_t m_generation = 0;
  // The count follows the page on the worker; a newer load cancels it, which also stops it on the
  // server. The load's callback waits for it.
  bool m_counting = false;
  bool m_rows_known = false;
  std::string m_counted_wheres;
  Glib::RefPtr<Gio::Cancellable> m_count_cancellable;
  vossa::foundation::AsyncCallback<void> m_count_callback;
  std::optional<Place> m_pending_place;
  // Whether the table's engine (a view's: its base tables') has transactions, none when not known;
  // once a save asked, asked again after a load.
  bool m_engine_asked = false;
  std::optional<bool> m_transactional;
  // The changes of a save whose fate is still unknown, held until read again.
  std::optional<Written> m_unsettled;
  // Live mode saves at every row left: a save inside the session's transaction is told once while it
  // stays open.
  bool m_told_users = false;
  // Saves written into the session's open transaction, until it ends: then their rows are read again,
  // and rows it undid (a worksheet's ROLLBACK) make the page load again and say so; rows no key finds
  // again make it load again. Asked when the page shows or takes the focus.
  std::vector<Written> m_in_transaction;
  bool m_checking_end = false;
  void check_transaction_end();
  void told_transaction_end(bool undone, bool unknown);
  // The page last asked for, loaded again after such an end.
  int m_page = 1;
};

}  // namespace orvandel::interface::objects
