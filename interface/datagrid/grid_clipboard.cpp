/*
 * Moves rows between a data grid and the clipboard as tab-separated text. Key presses come in
 * through table_key, which starts a copy, a paste or a delete depending on where the focus is. A
 * paste goes through read_clipboard_text, which hands over the text later from the main loop, and
 * then either into the cell being edited or through paste_text into the selected and new rows. For
 * copying, copy_source turns the selection into fields and items, in the plain or the transposed
 * layout. Pending reads share m_closing, and once it is cancelled they end without calling back.
 */
#include "interface/datagrid/grid_clipboard.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gdkmm/clipboard.h>
#include <giomm/cancellable.h>
#include <giomm/inputstream.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/columnview.h>
#include <gtkmm/root.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/datagrid/grid_editing.hpp"
#include "interface/datagrid/grid_rows.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/widgets/toolbar.hpp"

namespace orvandel::interface::datagrid {

using model::data::RowModel;
using model::data::TableModel;

namespace {

// A clipboard text being read a piece at a time.
struct ClipboardRead {
  Glib::RefPtr<Gio::InputStream> stream;
  std::string text;
  // Looked at before each use of done: the callbacks may hold a bare pointer to their grid, so
  // none may run after cancelling.
  Glib::RefPtr<Gio::Cancellable> cancellable;
  // Gets either the text or an exception. The view points into text above, so it must be copied if
  // it is needed after the call.
  std::function<void(std::string_view, std::exception_ptr)> done;
};

// Each finished read appends its piece and starts the next one; the shared pointer in the callback
// keeps the state alive between them. An empty piece marks the end of the stream, and an error
// drops what was gathered so far.
void read_pieces(const std::shared_ptr<ClipboardRead>& read) {
  // The upper limit of one read, 1,048,576 bytes; a read may bring less without being the last.
  constexpr gsize PIECE = 1 << 20;
  read->stream->read_bytes_async(
      PIECE,
      [read](const Glib::RefPtr<Gio::AsyncResult>& result) {
        if (read->cancellable->is_cancelled()) return;
        try {
          auto bytes = read->stream->read_bytes_finish(result);
          gsize size = 0;
          const auto* data = bytes ? static_cast<const char*>(bytes->get_data(size)) : nullptr;
          if (data && size > 0) {
            read->text.append(data, size);
            return read_pieces(read);
          }
        } catch (...) {
          return read->done({}, std::current_exception());
        }
        // Checked on the whole text and not per piece, because a piece may end in the middle of a
        // multi-byte character. Invalid bytes are replaced, so done receives valid UTF-8 from
        // here.
        if (!g_utf8_validate(read->text.data(), static_cast<gssize>(read->text.size()), nullptr)) {
          std::unique_ptr<char, decltype(&g_free)> valid(
              g_utf8_make_valid(read->text.data(), static_cast<gssize>(read->text.size())), &g_free);
          read->text = valid.get();
        }
        read->done(read->text, {});
      },
      read->cancellable);
}

}  // namespace

GridClipboard::GridClipboard(DataGridView& view, GridRows& rows, const GridEditing& editing)
    : m_view(view), m_rows(rows), m_editing(editing) {}

// Returns true when the key was used here, and false to leave it to others. The order of the
// checks matters: focus first, then a cell being edited, then copy, which a read-only grid allows
// too, and last the keys that change rows.
bool GridClipboard::table_key(guint keyval, Gdk::ModifierType state) {
  auto* root = m_view.get_root();
  auto* focus = root ? root->get_focus() : nullptr;
  // The table's cells, rows and header, or the grid itself; the form, the text layout and the
  // toolbar keep their keys.
  auto* table = m_view.get_grid().get_parent();
  if (!focus) return false;
  const bool in_table = focus == &m_view || focus == table || (table && focus->is_ancestor(*table));
  // A button of the toolbar just pressed ("+") keeps the keyboard: copy and paste still reach the rows.
  const bool on_button = GTK_IS_BUTTON(focus->gobj()) && focus->get_parent() == &m_view.get_toolbar();
  if (!in_table && !on_button) return false;
  // While a cell is being edited its text field needs these keys, so that Ctrl+C copies the marked
  // text and not the rows.
  if (auto* cell = m_editing.editing_cell(); cell && cell->get_editing()) return false;
  // Caps Lock and the like are masked out, and the key is lowered, so Ctrl+C still works with Caps
  // Lock on. The exact comparison below leaves Ctrl+Shift+C alone.
  const auto held = state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::SHIFT_MASK |
                             Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
  const guint key = gdk_keyval_to_lower(keyval);
  if (held == Gdk::ModifierType::CONTROL_MASK && (key == GDK_KEY_c || key == GDK_KEY_Insert)) {
    m_view.rows_copy_as_dsv("\t", DataAction::DATA_ONLY);
    return true;
  }
  // Paste and Delete are the table data menu's, not a query result's.
  if (!m_view.get_editable()) return false;
  if (held == Gdk::ModifierType::CONTROL_MASK && key == GDK_KEY_v) {
    rows_new_and_paste();
    return true;
  }
  // Needs in_table: a toolbar button that still has the focus passes copy and paste, but must not
  // delete rows.
  if (in_table && held == Gdk::ModifierType(0) && (keyval == GDK_KEY_Delete || keyval == GDK_KEY_KP_Delete)) {
    m_view.rows_delete();
    return true;
  }
  return false;
}

// The clipboard answers later, when the widget may already show another cell, so the row and
// column are remembered now and compared on arrival. True means only that the paste was taken
// over, not that text was inserted.
bool GridClipboard::editable_paste_handler(GridCell& cell) {
  auto row = cell.get_row();
  const auto index = cell.get_index();
  if (!row) return false;
  GtkWidget* widget = GTK_WIDGET(cell.gobj());
  g_object_ref(widget);
  read_clipboard_text([widget, row, index](std::string_view text, std::exception_ptr error) {
    std::unique_ptr<GtkWidget, decltype(&g_object_unref)> hold(widget, &g_object_unref);
    // Only into the edit it was asked for: one that ended meanwhile takes nothing.
    auto* cell = GridCell::find(widget, nullptr);
    if (error || text.empty() || !cell || !cell->get_editing() || cell->get_row() != row || cell->get_index() != index)
      return;
    cell->paste(text);
  });
  return true;
}

// Line i goes into the i-th selected row, and lines beyond the selection into new rows. With 2
// rows selected and 3 lines, the third line makes a row below the second selected one; with 1 line
// and 3 rows selected, only the first row changes. Returns the last row written, or null when
// nothing was pasted.
Glib::RefPtr<RowModel> GridClipboard::paste_text(std::string_view text) {
  // The transposed layout keeps no edits.
  if (text.empty() || !m_rows.shown() || m_view.get_transposed()) return {};
  // Views into the text: a pasted file is not copied line by line and cell by cell.
  std::vector<std::string_view> lines;
  const std::string_view whole = text;
  for (std::size_t start = 0;;) {
    const auto end = whole.find('\n', start);
    lines.push_back(whole.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // A block copied from a table ends with a line break: that ends its last row, it adds none.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  // Windows line ends leave a '\r' that would otherwise end up in the last cell of each row.
  for (auto& line : lines)
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Done before the first edit, so that all rows of the paste are made in the same mode; a single
  // line keeps "live".
  if (lines.size() > 1 && m_view.get_mode() == "live") m_view.set_submit_mode("cache");

  auto positions = m_rows.selected_positions();
  auto new_row = [&](const Glib::RefPtr<RowModel>& after) {
    auto row = m_rows.shown()->new_row();
    // No row to follow, or one that is no longer in the model, gives -1 and the new row goes to
    // the end.
    const int index = after ? m_rows.shown()->index_of(*after) : -1;
    if (index < 0) m_rows.shown()->append(row);
    else m_rows.shown()->insert(row, index + 1);
    // Only the pasted cells are written; the others keep their defaults for the server.
    m_view.adopt_new_row(row);
    return row;
  };
  Glib::RefPtr<RowModel> row = positions.empty() ? new_row({}) : m_rows.row_at(positions.front());
  const auto& columns = m_rows.shown()->get_columns();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      // Passing the previous row to new_row keeps the order of the lines: the first extra line
      // lands below the last selected row, the next one below that.
      if (positions.empty()) row = new_row({});
      else if (i < positions.size()) row = m_rows.row_at(positions[i]);
      else row = new_row(row);
    }
    std::vector<std::string_view> cells;
    for (std::size_t start = 0;;) {
      const auto end = lines[i].find('\t', start);
      cells.push_back(lines[i].substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    m_view.edit(row);
    // Cells beyond the last column are dropped, and columns without a cell keep their value. An
    // empty line still counts as one empty cell, written into the first column.
    for (std::size_t j = 0; j < cells.size() && j < columns.size(); ++j)
      m_view.update(row, static_cast<unsigned>(j), static_cast<unsigned>(columns[j]->get_data_type()), cells[j]);
    // Selected positions are resolved by row_at, so the row's index in the model is looked up
    // afresh. Reporting one item replaced by one makes the view show the new values.
    const int index = m_rows.shown()->index_of(*row);
    if (index >= 0) m_rows.shown()->notify_items_changed(static_cast<guint>(index), 1, 1);
  }
  return row;
}

// The callback runs from the main loop and not within this call, whichever way the text is read,
// so callers can rely on one order.
void GridClipboard::read_clipboard_text(std::function<void(std::string_view, std::exception_ptr)> done) {
  auto clipboard = m_view.get_clipboard();
  // This program's own text is taken from the clipboard's content as it is, copied once.
  if (clipboard->is_local()) {
    // Shared because the idle callback must keep the string alive until it runs; the deleter
    // clears the value before freeing it.
    std::shared_ptr<GValue> value(new GValue(G_VALUE_INIT), [](GValue* held) {
      if (G_IS_VALUE(held)) g_value_unset(held);
      delete held;
    });
    g_value_init(value.get(), G_TYPE_STRING);
    GdkContentProvider* content = gdk_clipboard_get_content(clipboard->gobj());
    // A content that cannot give a string falls through to the stream below; done is moved away
    // only inside this branch, so it is still usable there.
    if (content && gdk_content_provider_get_value(content, value.get(), nullptr)) {
      // The cancellable is captured by itself, so that checking it does not touch this object,
      // which may be gone by then.
      Glib::signal_idle().connect_once([closing = m_closing, done = std::move(done), value] {
        if (closing->is_cancelled()) return;
        const char* text = g_value_get_string(value.get());
        done(text ? std::string_view(text) : std::string_view(), {});
      });
      return;
    }
  }
  // Another program's, as a stream a piece at a time: the whole text read at once is copied several
  // times in one turn of the main loop, which a file on the clipboard stops for seconds.
  auto read = std::make_shared<ClipboardRead>();
  read->cancellable = m_closing;
  read->done = std::move(done);
  clipboard->read_async(
      {"text/plain;charset=utf-8"}, Glib::PRIORITY_DEFAULT,
      [clipboard, read](const Glib::RefPtr<Gio::AsyncResult>& result) {
        if (read->cancellable->is_cancelled()) return;
        try {
          Glib::ustring mime;
          read->stream = clipboard->read_finish(result, mime);
        } catch (const Glib::Error&) {
          // No UTF-8 text on offer: the toolkit converts what there is.
          clipboard->read_text_async(
              [clipboard, read](const Glib::RefPtr<Gio::AsyncResult>& text) {
                if (read->cancellable->is_cancelled()) return;
                try {
                  const auto whole = clipboard->read_text_finish(text);
                  read->done(whole.raw(), {});
                } catch (...) {
                  read->done({}, std::current_exception());
                }
              },
              read->cancellable);
          return;
        }
        read_pieces(read);
      },
      m_closing);
}

// The callback also runs after a reported error or an empty clipboard, then with a null row, so it
// must check for one.
void GridClipboard::rows_new_and_paste(vossa::foundation::AsyncCallback<Glib::RefPtr<RowModel>> callback) {
  read_clipboard_text([this, callback](std::string_view text, std::exception_ptr error) {
    Glib::RefPtr<RowModel> row;
    try {
      // Thrown again so that a failed read and a Glib error while pasting end in the same message.
      if (error) std::rethrow_exception(error);
      row = paste_text(text);
    } catch (const Glib::Error& failure) {
      dialogs::MessageBox::error(&m_view,
                                 Glib::ustring::compose(_("Failed to read clipboard data: %1"), failure.what()), "");
    }
    if (callback) callback(std::make_shared<vossa::foundation::AsyncResult<Glib::RefPtr<RowModel>>>(row));
  });
}

// Builds one of three shapes: the selected rows as shown; for SQL from the transposed layout, all
// origin rows cut down to the selected columns; or otherwise the selected transposed lines, each
// with its name.
CopySource GridClipboard::copy_source(bool for_sql) const {
  CopySource source;
  if (!m_rows.shown()) return source;
  auto positions = m_rows.selected_positions();
  const bool transposed = m_view.get_transposed() && m_rows.beside();
  // Marks the primary key columns among those copied, and the unique ones only if there is no
  // primary one. With id (primary) and email (unique) only id is marked; with email alone, email
  // is.
  auto key_flags = [](const TableModel& model, const std::vector<std::size_t>& columns) {
    std::vector<bool> keys(columns.size(), false);
    for (auto flag : {model::data::COLUMN_PRIMARY_KEY, model::data::COLUMN_UNIQUE_KEY}) {
      bool any = false;
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (model.get_columns()[columns[i]]->has_flag(flag)) keys[i] = any = true;
      if (any) break;
    }
    return keys;
  };
  if (!transposed) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < m_rows.shown()->get_n_columns(); ++i) columns.push_back(i);
    auto keys = key_flags(*m_rows.shown(), columns);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto& column = *m_rows.shown()->get_columns()[i];
      source.fields.push_back({column.get_name(), column.get_data_type(), keys[i],
                               column.has_flag(model::data::COLUMN_GENERATED), column.get_data_size(),
                               column.get_scale()});
    }
    for (auto position : positions) {
      auto row = m_rows.row_at(position);
      if (!row) continue;
      CopySource::Item item;
      for (std::size_t i = 0; i < columns.size(); ++i) item.values.push_back(row->get_value_at(i));
      source.items.push_back(std::move(item));
    }
    return source;
  }
  const auto& origin = *m_rows.beside();
  if (for_sql) {
    // Origin rows, with the origin columns the user selected.
    std::vector<std::size_t> columns(positions.begin(), positions.end());
    std::erase_if(columns, [&](std::size_t c) { return c >= origin.get_n_columns(); });
    auto keys = key_flags(origin, columns);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto& column = *origin.get_columns()[columns[i]];
      source.fields.push_back({column.get_name(), column.get_data_type(), keys[i],
                               column.has_flag(model::data::COLUMN_GENERATED), column.get_data_size(),
                               column.get_scale()});
    }
    for (guint r = 0; r < origin.get_n_rows(); ++r) {
      auto row = origin.get_row(r);
      CopySource::Item item;
      for (auto c : columns) item.values.push_back(row->get_value_at(c));
      source.items.push_back(std::move(item));
    }
    return source;
  }
  source.transposed = true;
  // Starts at 1 because column 0 holds the origin column's name, which goes into item.name below.
  // The values of a shown column come from different origin columns, hence the plain string type
  // and no key marks.
  for (std::size_t i = 1; i < m_rows.shown()->get_n_columns(); ++i)
    source.fields.push_back(
        {m_rows.shown()->get_columns()[i]->get_name(), model::data::DataType::STRING, false, false});
  for (auto position : positions) {
    auto row = m_rows.row_at(position);
    if (!row) continue;
    CopySource::Item item;
    auto name = row->get_value_at(0);
    item.name = name ? name->to_string() : std::string();
    auto& values = row->get_values();
    // Leaves out the name in front, so that the values line up with the fields; an empty row has
    // nothing to skip.
    item.values.assign(values.begin() + (values.empty() ? 0 : 1), values.end());
    source.items.push_back(std::move(item));
  }
  return source;
}

void GridClipboard::columns_copy_name(bool full) {
  // The cast turns a negative column number into a very large one, so this one comparison rejects
  // it as well.
  g_return_if_fail(m_rows.shown() &&
                   static_cast<std::size_t>(m_view.get_column_active()) < m_rows.shown()->get_n_columns());
  std::string name;
  if (m_view.get_transposed()) {
    // The line the user picked names the origin column.
    auto positions = m_rows.selected_positions();
    auto row = positions.empty() ? m_view.get_row_active() : m_rows.row_at(positions.front());
    auto value = row ? row->get_value_at(0) : nullptr;
    name = value ? value->to_string() : std::string();
  } else {
    name = m_rows.shown()->get_columns()[static_cast<std::size_t>(m_view.get_column_active())]->get_name();
  }
  if (name.empty()) return;
  auto origin = m_view.get_model_origin();
  // With full set, a column id of the entity orders becomes orders.id; without an origin model the
  // bare name is copied.
  ICopyable::clipboard_update(full && origin ? origin->get_entity() + "." + name : name);
}

}  // namespace orvandel::interface::datagrid
