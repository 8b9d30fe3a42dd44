#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <sigc++/signal.h>

#include "interface/datagrid/grid_rows.hpp"
#include "interface/datagrid/icopyable.hpp"
#include "interface/datagrid/iformable.hpp"
#include "interface/datagrid/igridable.hpp"
#include "interface/datagrid/istorable.hpp"
#include "vossa/foundation/async.hpp"

namespace Gtk {
class Builder;
class Button;
class CheckButton;
class ColumnView;
class DropDown;
class Entry;
class Label;
class ListBox;
class MenuButton;
class MultiSelection;
class Paned;
class ScrolledWindow;
class Stack;
class StringList;
class TextView;
class ToggleButton;
}  // namespace Gtk

namespace orvandel::interface::setting {
class UserSetting;
}

namespace orvandel::interface::widgets {
class Toolbar;
}

namespace orvandel::interface::datagrid {

class GridClipboard;
class GridColumns;
class GridEditing;
class GridPager;

// Shows one table model page by page: as an editable column view, as text rendered by its owner, or
// transposed. It never talks to a database: it asks its owner through "page-request",
// "save-request", "mode-request" and "transform-request", and the owner answers with load(),
// update_page_info() or text written into get_editor().
//
// Cells are drawn from the rows on screen only (the column view recycles them), so a page of any size
// costs the same to show.
//
// The view keeps the template, the active row and column, the toolbar's switchers and this interface,
// and hands each kind of work to a part of its own, made with it: GridEditing (cell edits, their
// checks and the notice bar), GridClipboard (copy, paste, the table's keys), GridPager (pages, the
// fetching bar, rows let in per frame, the cursor's place) and GridColumns (the columns, the cell
// menu, the transposed layout). The shown rows and their list models are a GridRows they all share.
class DataGridView : public Gtk::Box, public IGridable, public IStorable, public ICopyable, public IFormable {
public:
  DataGridView();
  ~DataGridView() override;

  // Binds the view to the user settings (submit mode) and says whether it edits table data.
  void initialize(const std::shared_ptr<setting::UserSetting>& setting, bool editable);
  // Shows a table model, replacing the shown one; pending edits stay as they are.
  void load(const Glib::RefPtr<orvandel::model::data::TableModel>& model);
  // The size of the whole result, the page size, the number of pages and the page shown. The row
  // count and offsets are 64-bit: a result may pass two billion rows. A count below 0 is not known
  // yet: Next goes on, Last waits for it.
  void update_page_info(std::int64_t rows, int limit, int pages, int page);
  bool get_rows_known() const;
  void update_toolbar_classes(bool changing);
  void update_transform_languages(const std::vector<std::string>& languages);

  // Rows still arriving behind the shown ones: the running count and a Stop button under the grid.
  void show_fetching(std::uint64_t rows);
  // A page being read, with the same Stop.
  void show_fetching_page(int page);
  void end_fetching();
  bool get_fetching() const;
  // The Stop button.
  sigc::signal<void()>& signal_stop_request() { return m_signal_stop_request; }

  // "live", "cache" or "transaction".
  std::string get_mode() const;
  int get_page_active() const;
  int get_page_count() const;
  int get_page_limit() const;
  bool get_editable() const;
  // What the grid says after an edit was refused (a query's results, the transposed layout, an empty
  // value where the column takes none): shown in a bar under the rows; empty while nothing is said.
  Glib::ustring get_read_only_notice() const;
  // The text layout's view, into which the owner writes the rendered text.
  Gtk::TextView& get_editor();
  widgets::Toolbar& get_toolbar() { return *m_toolbar; }
  // The "page / pages" button of the toolbar.
  Gtk::MenuButton& get_page_number();
  // The box below the grid where the cell viewer is shown.
  Gtk::Box& get_viewer_area() { return *m_viewer; }
  // "text", "image", "map" or "hide".
  const std::string& get_viewer_name() const { return m_viewer_name; }
  void set_viewer(const std::string& name);
  // The viewer changed values of the row in place: the row is recorded as edited and redrawn. A
  // viewer calls edit(row) before it changes a value, so that the row's pre-edit copy (which finds
  // the row when it is saved) holds the old values.
  void cell_viewer_changed_handler(const Glib::RefPtr<orvandel::model::data::RowModel>& row);
  // The cell the viewer should show: model, row, column index, column name. Emitted when a viewer is
  // chosen with a row selected and when a cell starts editing while a viewer is on show.
  sigc::signal<void(const Glib::RefPtr<orvandel::model::data::TableModel>&,
                    const Glib::RefPtr<orvandel::model::data::RowModel>&, std::size_t, const std::string&)>&
  signal_viewer_bind() {
    return m_signal_viewer_bind;
  }

  // Ends the edit of the cell being typed into, keeping what was typed: a save starts with it, so
  // that it sends what the cell shows. A save of the rows left for the edited cell's row (live mode)
  // leaves that edit going.
  void commit_edit();

  // The owner reads a page (or stops): Refresh and the page moves are insensitive meanwhile and ask
  // for nothing.
  void set_reading(bool reading);
  bool get_reading() const;
  // Requests the active page again, asking first when edits are pending.
  void page_refresh();
  // The Refresh button.
  void page_refresh_clicked_handler() { page_refresh(); }
  void page_first();
  void page_previous();
  void page_next();
  void page_last();
  // Go: the limit and page of the page-number popover.
  void page_custom(double limit, const std::string& page_text);
  // Discard: asks, then forgets the edits and reloads the page.
  void data_discard_clicked_handler();

  // Row operations.
  // Writes the text as a value of the cell's column; without a text the cell becomes NULL. A
  // generated column keeps its value.
  void update_cell_value(const std::optional<std::string>& new_value);
  // Whether the shown column is generated (COLUMN_GENERATED): read-only.
  bool is_generated_column(std::size_t index) const;
  orvandel::model::data::ValuePtr query_cell_value() const;
  void rows_new_and_paste(
      vossa::foundation::AsyncCallback<Glib::RefPtr<orvandel::model::data::RowModel>> callback = {});
  Glib::RefPtr<orvandel::model::data::RowModel> rows_new_and_paste_finish(
      const std::shared_ptr<vossa::foundation::AsyncResult<Glib::RefPtr<orvandel::model::data::RowModel>>>& result);
  // Writes clipboard text into rows, as a paste does; returns the last row written.
  Glib::RefPtr<orvandel::model::data::RowModel> paste_text(std::string_view text);
  // Deletes the selected rows (transposed: the active column's row); saving sends the deletes.
  void rows_delete();
  // The Delete button.
  void rows_delete_clicked_handler() { rows_delete(); }
  // 1-based; row 0 when no row of the shown model is active.
  virtual void get_cursor_position(int& row, int& column) const;
  virtual void set_cursor_position(int row, int column);
  // "row[:column]", 1-based, as the go-to-cell dialog takes it; false when the text is not a position.
  bool goto_cell(const std::string& position);

  // Transposition: the shown model turned on its side (read-only).
  static Glib::RefPtr<orvandel::model::data::TableModel> transpose_model(
      const orvandel::model::data::TableModel& origin);
  void transpose(bool on);
  void set_transposed(bool on);
  void set_layout(const std::string& name);
  void set_text_format(const std::string& name);
  // Picks a language of the source-code format.
  void set_code_language(unsigned index);
  void set_submit_mode(const std::string& name);
  // The record form beside the table.
  void set_form_shown(bool shown);
  bool get_form_shown() const;
  bool get_form_available() const;

  // The selection over every row of the page (rows still to be laid out included).
  Gtk::MultiSelection& get_selector() {
    show_all_rows();
    return m_rows.selection();
  }

  // IGridable
  Gtk::ColumnView& get_grid() override { return *m_view_table; }
  void update_column(unsigned index) override;
  void editable_changed_handler(GridCell& cell) override;
  void editable_editing_handler(GridCell& cell) override;
  void editable_overflow_handler(GridCell& cell, std::string_view text) override;
  void editable_too_long_handler(GridCell& cell) override;
  bool editable_paste_handler(GridCell& cell) override;
  void cell_menu_handler(GridCell* cell, double x, double y) override;

  // IStorable
  void update_dirty(bool dirty) override;
  void update_active(const Glib::RefPtr<orvandel::model::data::TableModel>& model,
                     const Glib::RefPtr<orvandel::model::data::RowModel>& row, int index, StoreAction action) override;
  bool get_data_dirty() const override { return m_data_dirty; }
  bool get_transposed() const override;
  int get_column_active() const override { return m_column_active; }
  Glib::RefPtr<orvandel::model::data::RowModel> get_row_active() const override { return m_row_active; }
  Glib::RefPtr<orvandel::model::data::TableModel> get_model_active() const override { return m_rows.shown(); }
  Glib::RefPtr<orvandel::model::data::TableModel> get_model_origin() const override;
  void show_notice(const std::string& text) override;
  // The form shows the row again too when it is the active one.
  void redraw_row(const Glib::RefPtr<orvandel::model::data::RowModel>& row) override;

  // ICopyable
  Glib::RefPtr<Gtk::MultiSelection> get_selection() const override {
    show_all_rows();
    return m_rows.selection_model();
  }
  CopySource copy_source(bool for_sql) const override;
  void columns_copy_name(bool full) override;

  // IFormable
  Gtk::ListBox& get_form() override { return *m_view_form; }
  bool get_form_ready() const override { return m_form_ready; }
  void set_form_ready(bool ready) override { m_form_ready = ready; }

  // page, limit
  sigc::signal<void(int, int)>& signal_page_request() { return m_signal_page_request; }
  sigc::signal<void()>& signal_save_request() { return m_signal_save_request; }
  sigc::signal<void(const std::string&)>& signal_mode_request() { return m_signal_mode_request; }
  // view, model, format, transposed, separator, header
  sigc::signal<void(DataGridView&, const Glib::RefPtr<orvandel::model::data::TableModel>&, const std::string&, bool,
                    const std::string&, bool)>&
  signal_transform_request() {
    return m_signal_transform_request;
  }

private:
  void bind_template(const Glib::RefPtr<Gtk::Builder>& builder);
  void redisplay();
  // Tells, while a column's title orders the grid, which rows it ordered.
  void show_sort_note();
  void show_all_rows() const;
  void request_text(const std::string& format, bool origin);
  void mirror(Gtk::MenuButton& target, Gtk::ToggleButton& toggle, bool with_name);
  void layout_toggled(Gtk::ToggleButton& toggle);
  void submit_toggled(Gtk::ToggleButton& toggle);
  void format_toggled(Gtk::ToggleButton& toggle, bool sql);
  void viewer_toggled(Gtk::ToggleButton& toggle);
  void form_toggled();
  void selection_changed();
  // In live mode, asks the owner to save the rows being left for `entering` (only when there is one
  // to save, unless `always`).
  void leave_row(const Glib::RefPtr<orvandel::model::data::RowModel>& entering, bool always);
  void build_popovers();
  void select_first_language();

  GridRows m_rows;
  std::unique_ptr<GridEditing> m_editing;
  std::unique_ptr<GridClipboard> m_clipboard;
  std::unique_ptr<GridPager> m_pager;
  std::unique_ptr<GridColumns> m_columns;

  bool m_data_dirty = false;
  bool m_form_ready = false;
  int m_column_active = 0;
  Glib::RefPtr<orvandel::model::data::RowModel> m_row_active;

  Glib::RefPtr<Gtk::StringList> m_languages;
  Gtk::ColumnView* m_view_table = nullptr;
  Gtk::ListBox* m_view_form = nullptr;
  Gtk::TextView* m_view_text = nullptr;
  Gtk::ScrolledWindow* m_scroll_form = nullptr;
  Gtk::Stack* m_stack = nullptr;
  Gtk::Paned* m_paned_main = nullptr;
  Gtk::Paned* m_paned_table = nullptr;
  Gtk::Box* m_viewer = nullptr;
  widgets::Toolbar* m_toolbar = nullptr;
  Gtk::MenuButton* m_btn_submit_mode = nullptr;
  Gtk::MenuButton* m_btn_data_layout = nullptr;
  Gtk::MenuButton* m_btn_value_viewer = nullptr;
  Gtk::MenuButton* m_btn_text_format = nullptr;
  Gtk::Label* m_label_sorted = nullptr;
  Gtk::ToggleButton* m_btn_record_form = nullptr;
  Gtk::ToggleButton* m_btn_submit_live = nullptr;
  Gtk::ToggleButton* m_btn_submit_cache = nullptr;
  Gtk::ToggleButton* m_btn_submit_transaction = nullptr;
  Gtk::ToggleButton* m_btn_viewer_hide = nullptr;
  Gtk::ToggleButton* m_btn_format_code = nullptr;
  Gtk::ToggleButton* m_btn_format_dsv = nullptr;
  Gtk::Entry* m_entry_dsv_separator = nullptr;
  Gtk::CheckButton* m_check_dsv_header = nullptr;
  Gtk::DropDown* m_combo_code_language = nullptr;
  std::string m_viewer_name = "hide";
  sigc::connection m_language_changed;

  sigc::signal<void()> m_signal_stop_request;
  sigc::signal<void(int, int)> m_signal_page_request;
  sigc::signal<void()> m_signal_save_request;
  sigc::signal<void(const Glib::RefPtr<orvandel::model::data::TableModel>&,
                    const Glib::RefPtr<orvandel::model::data::RowModel>&, std::size_t, const std::string&)>
      m_signal_viewer_bind;
  sigc::signal<void(const std::string&)> m_signal_mode_request;
  sigc::signal<void(DataGridView&, const Glib::RefPtr<orvandel::model::data::TableModel>&, const std::string&, bool,
                    const std::string&, bool)>
      m_signal_transform_request;
};

}  // namespace orvandel::interface::datagrid
