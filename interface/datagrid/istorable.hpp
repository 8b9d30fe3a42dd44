#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glibmm/refptr.h>
#include <sigc++/signal.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"

namespace orvandel::interface::datagrid {

// The change a grid reports with a row.
enum class StoreAction : int {
  APPEND = 0,
  DELETE = 1,
  INSERT = 2,
  SELECT = 3,
  UPDATE = 4,
};

// Edit tracking of a grid: rows carry their edit version (0 unchanged, 2 deleted, 4 inserted, 8
// updated); the cache holds the pre-edit copy of every changed row and every deleted row. The grid
// never writes SQL: its owner reads versions and cache when it saves (see GridChanges).
//
// Row indexes are indexes in the origin model (the model as loaded).
class IStorable {
public:
  using Rows = std::vector<Glib::RefPtr<orvandel::model::data::RowModel>>;

  virtual ~IStorable() = default;

  virtual void update_dirty(bool dirty) = 0;
  virtual void update_active(const Glib::RefPtr<orvandel::model::data::TableModel>& model,
                             const Glib::RefPtr<orvandel::model::data::RowModel>& row, int index,
                             StoreAction action) = 0;
  virtual bool get_data_dirty() const = 0;
  virtual bool get_transposed() const = 0;
  virtual int get_column_active() const = 0;
  virtual Glib::RefPtr<orvandel::model::data::RowModel> get_row_active() const = 0;
  virtual Glib::RefPtr<orvandel::model::data::TableModel> get_model_active() const = 0;
  virtual Glib::RefPtr<orvandel::model::data::TableModel> get_model_origin() const = 0;
  // Pre-edit copies and deleted rows.
  const Rows& get_cache() const { return m_cache; }

  // Emitted whenever the dirty flag is set.
  sigc::signal<void()>& signal_data_changed() { return m_signal_data_changed; }

  // Stores the text as a value of the type at `index` of the row; an unchanged row becomes updated.
  // An empty text where the type has no empty value (a number, a date) is NULL in a column that
  // takes NULL; in one that does not it is refused: the row keeps its value, the grid says why
  // (show_notice) and the result is false. So is a text that is no number of a number column
  // (orvandel::model::data::check_number): nothing the server would read as 0 or clip is written.
  // A refused cell stays refused (get_refusal) until a value is stored into it, its edit is taken
  // back or the edits are discarded.
  bool update(const Glib::RefPtr<orvandel::model::data::RowModel>& row, unsigned index, unsigned data_type,
              std::string_view value);
  // The value update() stores for the text; null when it refuses it.
  // The column of the model at `index`; null when there is none.
  orvandel::model::data::ColumnPtr column_at(unsigned index) const;
  orvandel::model::data::ValuePtr value_of_text(const orvandel::model::data::RowModel& row, unsigned index,
                                                unsigned data_type, std::string_view value) const;
  // Stores a value object (NULL, for one) at `index` of the row, as update() does.
  void update_value(const Glib::RefPtr<orvandel::model::data::RowModel>& row, unsigned index,
                    orvandel::model::data::ValuePtr value);
  // For a row whose values were changed in place.
  void update_direct(const Glib::RefPtr<orvandel::model::data::RowModel>& row);
  // Called before a row changes: keeps a copy of an unchanged row and reports the row.
  void edit(const Glib::RefPtr<orvandel::model::data::RowModel>& row);

  // What a cell edit started from: enough to take the edit back when the user cancels it.
  struct CellEdit {
    Glib::RefPtr<orvandel::model::data::RowModel> row;
    unsigned index = 0;
    orvandel::model::data::ValuePtr value;
    int version = orvandel::model::data::ROW_UNCHANGED;
    // The edit made the row's pre-edit copy: cancelling it leaves the row clean.
    bool first = false;
    // A new row's cell had been written before.
    bool written = false;
    // Why the cell had refused a text before the edit; empty when it had not.
    std::string refusal;
  };
  // edit() for one cell, remembering the cell's value and the row's state.
  CellEdit begin_cell_edit(const Glib::RefPtr<orvandel::model::data::RowModel>& row, unsigned index);
  // Puts back the value and the row's state; edits made before the cell edit stay.
  void cancel_cell_edit(const CellEdit& edit);
  // New rows start from the columns' defaults (TableModel::new_row); only the cells written into
  // afterwards are sent when the row is saved, the others are left to the server.
  void append();
  void row_new_and_insert(int index);
  // Inserts a copy of the row at `index` (-1: of the last row) at `index`. The copy's values count
  // as written, except those the server gives a new row itself (an AUTO_INCREMENT number, a default
  // expression such as CURRENT_TIMESTAMP, an ON UPDATE time): those start as a new row's do.
  void row_new_and_clone(int index);
  // The columns, by name, that the server sets whenever a row changes (ON UPDATE CURRENT_TIMESTAMP):
  // a clone leaves them to it. The owner tells them, as it tells the columns' defaults.
  void set_updated_by_server(std::vector<std::string> columns) { m_updated_by_server = std::move(columns); }
  // Takes a row just put into the origin model by other means (a paste) as a new row.
  void adopt_new_row(const Glib::RefPtr<orvandel::model::data::RowModel>& row);
  void delete_row(int index);
  // Forgets every pending change; values stay as they are (the owner reloads).
  void discard();

  // Whether two rows, or two values, are the same (NULL equal to NULL).
  static bool same_values(orvandel::model::data::RowModel& a, orvandel::model::data::RowModel& b);
  static bool same_value(const orvandel::model::data::ValuePtr& a, const orvandel::model::data::ValuePtr& b);
  // Shows the row again after its values changed in place.
  virtual void redraw_row(const Glib::RefPtr<orvandel::model::data::RowModel>& row);
  // The row as it was before its first change since loading or saving; null when it has none.
  static Glib::RefPtr<orvandel::model::data::RowModel> get_original(const orvandel::model::data::RowModel& row);
  // After the row was saved: it is unchanged again, and its next edit keeps a fresh copy. With
  // `stored` (the values the save sent), a row edited again while the save ran stays pending, its
  // stored values now its original.
  void mark_saved(const Glib::RefPtr<orvandel::model::data::RowModel>& row,
                  const Glib::RefPtr<orvandel::model::data::RowModel>& stored = {});
  // The columns written into a new row since it was added, one flag per column; none for a row
  // that was not added by the grid (every column is then written).
  static std::optional<std::vector<bool>> get_written(const orvandel::model::data::RowModel& row);
  // The rows with pending inserts or updates in the origin, in model order, then the deleted rows.
  Rows get_pending_rows() const;
  // The pending rows a save sends now: those not being saved already; while the grid leaves a row
  // (live mode), also not the row being entered, nor a new row nothing was written into yet.
  Rows get_rows_to_save() const;
  // A save of these rows began, or ended; a row being saved is not sent again meanwhile.
  void begin_saving(const Rows& rows);
  void end_saving(const Rows& rows);
  // What the grid says about an edit it refused; empty to say nothing any more.
  virtual void show_notice(const std::string& text) { (void)text; }
  // After a save: clean only when no row is left to save and no cell holds a refused text.
  void settle_dirty() { update_dirty(!get_pending_rows().empty() || !m_refused.empty()); }

  // Why the cell's text was refused; empty when it was not.
  static std::string get_refusal(const orvandel::model::data::RowModel& row, unsigned index);
  bool has_refusals() const { return !m_refused.empty(); }
  // Before a save: a cell that refused its text would be saved without what the user meant, so the
  // save stops, naming the cells (Glib::Error). A save of the rows being left (live mode) leaves
  // their rows pending instead.
  void check_refusals() const;

protected:
  void emit_data_changed() { m_signal_data_changed.emit(); }
  // While set, a save sends the rows being left only (get_rows_to_save).
  void set_leaving(bool leaving, const Glib::RefPtr<orvandel::model::data::RowModel>& entering = {}) {
    m_leaving = leaving;
    m_entering = entering;
  }
  // Another page is shown: refusals of rows it does not hold are let go with them.
  void forget_refusals_elsewhere();
  // Whether a save of the rows being left runs on the way into `row`.
  bool is_entering(const Glib::RefPtr<orvandel::model::data::RowModel>& row) const {
    return m_leaving && row && row == m_entering;
  }

private:
  static int index_in(const orvandel::model::data::TableModel& model, const orvandel::model::data::RowModel& row);

  void mark_written(orvandel::model::data::RowModel& row, unsigned index, bool written = true);
  void refuse(const Glib::RefPtr<orvandel::model::data::RowModel>& row, unsigned index, const std::string& notice);
  // A refused cell mended or given up: the notice tells the next refusal still standing, if any.
  void forget_refusal(const Glib::RefPtr<orvandel::model::data::RowModel>& row, unsigned index);
  void forget_refusals(const Glib::RefPtr<orvandel::model::data::RowModel>& row);
  std::string refusals_notice() const;

  // The refused cells, in the order they were refused.
  struct Refused {
    Glib::RefPtr<orvandel::model::data::RowModel> row;
    unsigned index = 0;
  };
  std::vector<Refused> m_refused;
  Rows m_cache;
  std::vector<std::string> m_updated_by_server;
  // Changed rows, kept alive so that the copy they carry stays with them.
  Rows m_changed;
  Rows m_saving;
  bool m_leaving = false;
  Glib::RefPtr<orvandel::model::data::RowModel> m_entering;
  sigc::signal<void()> m_signal_data_changed;
};

}  // namespace orvandel::interface::datagrid
