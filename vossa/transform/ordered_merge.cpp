/*
 * Streams one side of a table pair in key order and checks that order on the way, so that two
 * streams can be merged from their current rows. advance() calls step() to move on and
 * check_order() to hold the new row against the last key. step() leaves a row in the reader where
 * it can; when a text key reaches the server's sort length, the rows tied with it are gathered in
 * m_run and sorted by the whole key. text() hides which of the two places holds the current row,
 * and may be called only while more() is true.
 */
#include "vossa/transform/ordered_merge.hpp"

#include <algorithm>
#include <cstring>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/table_model.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::vossa::transform {

namespace {

bool by_text(KeyOrder order) { return order == KeyOrder::TEXT || order == KeyOrder::BYTES; }

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// Weights compared as if the shorter were padded with `pad`, as a PAD SPACE collation compares.
int compare_padded(std::string_view a, std::string_view b, std::string_view pad) {
  const std::size_t common = std::min(a.size(), b.size());
  if (const int c = common ? std::memcmp(a.data(), b.data(), common) : 0) return c < 0 ? -1 : 1;
  const bool a_longer = a.size() > b.size();
  std::string_view rest = (a_longer ? a : b).substr(common);
  // The tail of the longer text is held against the pad, repeated from its first byte. With a pad
  // of 0x20, "a" against "a" and a tab gives 1: the tab (0x09) is below the pad, so the longer
  // text comes first.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(rest[i]);
    const unsigned char y = static_cast<unsigned char>(pad[i % pad.size()]);
    if (x != y) return (x < y) == a_longer ? -1 : 1;
  }
  return 0;
}

}  // namespace

int MergeKey::compare(std::size_t k, std::optional<std::string_view> a, std::optional<std::string_view> b) const {
  // Padding replaces the column's KeyOrder and needs two values; a NULL on either side goes to
  // compare_key(), which puts it first. The test for an empty pad also keeps compare_padded() from
  // dividing by zero.
  if (k < pads.size() && !pads[k].empty() && a && b) return compare_padded(*a, *b, pads[k]);
  return compare_key(a, b, orders[k]);
}

OrderedRows::OrderedRows(contracts::database::IConnection& connection, const std::string& sql, const MergeKey& key,
                         std::size_t shown, std::size_t sort_length)
    : m_reader(connection.execute_reader(sql)), m_key(key), m_shown(shown), m_sort_length(sort_length) {
  m_width = static_cast<std::size_t>(std::max(m_reader->get_field_count(), 0));
  // The first row is current once the constructor is done, so more() tells at once whether there
  // are rows. The key is held by reference and must outlive this object.
  advance();
}

OrderedRows::~OrderedRows() {
  // The connection must be free for the next statement.
  try {
    if (!m_reader->get_is_closed()) m_reader->close();
  } catch (const Glib::Error& error) {
    g_warning("could not end a read: %s", error.what());
  }
}

std::optional<std::string_view> OrderedRows::text(std::size_t column) const {
  if (m_from_reader) return m_reader->get_text(static_cast<int>(column));
  // This views a string inside m_run, which the next advance() may destroy; key() and texts() copy
  // for that reason.
  return view(m_run.front()[column]);
}

RowKey OrderedRows::key(const std::vector<std::size_t>& columns) const {
  RowKey key;
  key.reserve(columns.size());
  for (std::size_t i : columns) {
    auto value = text(i);
    key.push_back(value ? std::optional<std::string>(*value) : std::nullopt);
  }
  return key;
}

RowTexts OrderedRows::texts() const {
  RowTexts row;
  row.reserve(m_shown);
  for (std::size_t i = 0; i < m_shown; ++i) {
    auto value = text(i);
    row.push_back(value ? std::optional<std::string>(*value) : std::nullopt);
  }
  return row;
}

Glib::RefPtr<model::data::TableModel> OrderedRows::model() const {
  std::vector<model::data::ColumnPtr> columns;
  const auto& read = m_reader->get_columns();
  // The columns are cloned, so the new model does not take the reader's own column objects.
  for (std::size_t i = 0; i < m_shown && i < read.size(); ++i) columns.push_back(read[i]->clone());
  return model::data::TableModel::create_with_columns(std::move(columns));
}

void OrderedRows::copy_to(model::data::TableModel& model) const {
  std::vector<const char*> cells(m_shown);
  std::vector<std::size_t> lengths(m_shown);
  for (std::size_t i = 0; i < m_shown; ++i) {
    auto value = text(i);
    // NULL goes over as a null pointer with length 0. The pointers view the current row, so the
    // stream must not advance before the row is appended.
    cells[i] = value ? value->data() : nullptr;
    lengths[i] = value ? value->size() : 0;
  }
  model.append_text_row(cells.data(), lengths.data());
}

std::size_t OrderedRows::width() const { return m_width; }

RowTexts OrderedRows::reader_row() const {
  RowTexts row;
  row.reserve(m_width);
  for (std::size_t i = 0; i < m_width; ++i) {
    auto value = m_reader->get_text(static_cast<int>(i));
    row.push_back(value ? std::optional<std::string>(*value) : std::nullopt);
  }
  return row;
}

bool OrderedRows::reader_is_long() const {
  for (std::size_t k = 0; k < m_key.positions.size(); ++k) {
    if (!by_text(m_key.orders[k])) continue;
    auto value = m_reader->get_text(static_cast<int>(m_key.positions[k]));
    // A text of exactly the sort length counts as long too: at length 4, "abcd" ties with "abcdz"
    // on the server, though the whole texts differ.
    if (value && value->size() >= m_sort_length) return true;
  }
  return false;
}

bool OrderedRows::is_long(std::size_t row_in_run) const {
  const RowTexts& row = m_run[row_in_run];
  for (std::size_t k = 0; k < m_key.positions.size(); ++k) {
    const auto& value = row[m_key.positions[k]];
    if (by_text(m_key.orders[k]) && value && value->size() >= m_sort_length) return true;
  }
  return false;
}

// Whether the server's order leaves the two rows in no order of their own: equal up to the first key
// column that `a` holds longer than the sort length, texts compared by their first sort_length bytes.
// The server orders rows by the columns after that one too, which the whole text orders first.
bool OrderedRows::same_prefix(const RowTexts& a, const RowTexts& b) const {
  std::size_t count = 0;
  while (count < m_key.positions.size()) {
    // count ends one past the first long column, so that column is still compared, by its prefix.
    // At sort length 4, ("abcdef", 7) and ("abcdxy", 2) are tied with count 1, and the 7 and 2 are
    // not looked at.
    const auto& value = a[m_key.positions[count++]];
    if (by_text(m_key.orders[count - 1]) && value && value->size() >= m_sort_length) break;
  }
  for (std::size_t k = 0; k < count; ++k) {
    auto x = view(a[m_key.positions[k]]), y = view(b[m_key.positions[k]]);
    if (by_text(m_key.orders[k])) {
      if (x) x = x->substr(0, m_sort_length);
      if (y) y = y->substr(0, m_sort_length);
    }
    if (m_key.compare(k, x, y) != 0) return false;
  }
  return true;
}

// The rows after the current (long) one that the server held equal to it, all put in order.
void OrderedRows::read_run() {
  // The sort waits until the run is complete, since each row is tested against the front, which
  // must stay the row that began the run. The first row that does not tie has already left the
  // reader, so it is kept in m_pending for step().
  while (m_reader->read()) {
    RowTexts row = reader_row();
    if (!same_prefix(m_run.front(), row)) {
      m_pending = std::move(row);
      break;
    }
    m_run.push_back(std::move(row));
  }
  std::stable_sort(m_run.begin(), m_run.end(), [this](const RowTexts& a, const RowTexts& b) {
    for (std::size_t k = 0; k < m_key.positions.size(); ++k)
      if (int c = m_key.compare(k, view(a[m_key.positions[k]]), view(b[m_key.positions[k]]))) return c < 0;
    return false;
  });
}

void OrderedRows::check_order() {
  if (!m_more) return;
  // The columns that pair rows; among rows they hold equal, the order does not matter.
  const std::size_t count = m_key.pairing ? m_key.pairing : m_key.positions.size();
  if (m_has_last)
    for (std::size_t k = 0; k < count; ++k) {
      // The first column that differs decides. After ("a", 2), ("b", 1) passes at the first
      // column, while ("a", 1) fails at the second.
      const int c = m_key.compare(k, view(m_last[k]), text(m_key.positions[k]));
      if (c < 0) break;
      if (c > 0)
        throw Glib::Error(g_quark_from_static_string("default"), -1,
                          "The server gave the rows in another order than they are compared in (row " +
                              std::to_string(m_read) + "): they cannot be paired.");
    }
  // Kept in the strings of the last key, which hold their room from row to row.
  m_last.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    auto value = text(m_key.positions[k]);
    if (!value) m_last[k].reset();
    else if (m_last[k]) m_last[k]->assign(value->data(), value->size());
    else m_last[k].emplace(*value);
  }
  m_has_last = true;
}

void OrderedRows::advance() {
  // The check comes after step() because a run must be sorted first; the server's own order within
  // a run could fail it.
  step();
  check_order();
}

void OrderedRows::step() {
  // Only a row held in m_run is dropped here; one left in the reader is replaced by the next
  // read().
  if (!m_from_reader && !m_run.empty()) m_run.pop_front();
  m_from_reader = false;
  if (m_run.empty()) {
    // The pending row was read before whatever the reader gives next, so it goes first. It may be
    // long itself and begin a run of its own, which is tested below.
    if (m_pending) {
      m_run.push_back(std::move(*m_pending));
      m_pending.reset();
    } else {
      m_more = m_reader->read();
      if (!m_more) return;
      ++m_read;
      // Most rows are read where they are; only a long key is read ahead.
      if (m_sort_length == 0 || !reader_is_long()) {
        m_from_reader = true;
        return;
      }
      m_run.push_back(reader_row());
      read_run();
      m_more = true;
      return;
    }
    if (m_sort_length && is_long(0)) read_run();
  }
  m_more = true;
  // Rows read ahead are counted when they become current, not when they leave the reader, so
  // m_read is the position of the current row.
  ++m_read;
}

int compare_to(const RowTexts& row, const OrderedRows& rows, const MergeKey& key) {
  for (std::size_t k = 0; k < key.positions.size(); ++k) {
    const std::size_t at = key.positions[k];
    // A row too short to hold a key column counts as NULL there. Unlike the pairing in
    // merge_rows(), this goes through the whole key, tie-breaking columns included.
    if (int c = key.compare(k, at < row.size() ? view(row[at]) : std::nullopt, rows.text(at))) return c;
  }
  return 0;
}

int compare_rows(const OrderedRows& source, const OrderedRows& target, const MergeKey& key, std::size_t count) {
  // The same position is used on both sides, so both queries must select their columns in the same
  // order.
  for (std::size_t k = 0; k < count && k < key.positions.size(); ++k)
    if (int c = key.compare(k, source.text(key.positions[k]), target.text(key.positions[k]))) return c;
  return 0;
}

}  // namespace orvandel::vossa::transform
