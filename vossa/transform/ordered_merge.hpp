#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glibmm/refptr.h>

#include "marnel/data/row_model.hpp"
#include "vossa/transform/key_order.hpp"

namespace orvandel::model::data {
class TableModel;
}
namespace orvandel::providers::contracts {
class IDataReader;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::transform {

// A row's values as texts (none for NULL).
using RowTexts = std::vector<std::optional<std::string>>;
using RowKey = RowTexts;

// How the rows of both sides are ordered and paired: the columns read that order them, each with
// its order, of which the first `pairing` decide which rows pair (the collation weights of a key,
// ahead of its bytes, pair rows its collation holds equal).
struct MergeKey {
  std::vector<std::size_t> positions;
  std::vector<KeyOrder> orders;
  // Per position, the weight of a space where the column's collation pads with spaces: its weights
  // compare as if the shorter were padded with it. Empty: compared as they are.
  std::vector<std::string> pads;
  std::size_t pairing = 0;
  // Columns read after the shown ones that a paired row holds the same too: a text's own bytes read
  // beside it, which its shown text may not tell apart.
  std::vector<std::size_t> bytes_too{};

  // <0, 0 or >0 as `a` orders before, with or after `b` at position `k`.
  int compare(std::size_t k, std::optional<std::string_view> a, std::optional<std::string_view> b) const;
};

// One side of a table pair, read as a stream in key order. The server sorts a text by its first
// `sort_length` bytes (max_sort_length): rows whose keys share them come in no order among
// themselves, so such rows are read ahead and put in the order the merge compares in.
class OrderedRows {
public:
  // `shown`: the columns that are the table's (those after them only order the rows).
  OrderedRows(contracts::database::IConnection& connection, const std::string& sql, const MergeKey& key,
              std::size_t shown, std::size_t sort_length);
  ~OrderedRows();
  OrderedRows(const OrderedRows&) = delete;
  OrderedRows& operator=(const OrderedRows&) = delete;

  bool more() const { return m_more; }
  void advance();
  // Rows read so far.
  std::size_t read() const { return m_read; }
  std::size_t shown() const { return m_shown; }
  // The columns read: the shown ones, then those that only order the rows.
  std::size_t width() const;
  std::optional<std::string_view> text(std::size_t column) const;
  RowKey key(const std::vector<std::size_t>& columns) const;
  // The shown values of the current row.
  RowTexts texts() const;
  // An empty model of the shown columns.
  Glib::RefPtr<model::data::TableModel> model() const;
  // Appends the current row's shown values to `model` (made by model()).
  void copy_to(model::data::TableModel& model) const;

private:
  void step();
  bool is_long(std::size_t row_in_run) const;
  bool reader_is_long() const;
  RowTexts reader_row() const;
  bool same_prefix(const RowTexts& a, const RowTexts& b) const;
  void read_run();
  // Fails when the server's rows come in another order than the merge compares in: pairing them
  // then would delete and insert rows that both sides hold.
  void check_order();

  std::shared_ptr<providers::contracts::IDataReader> m_reader;
  const MergeKey& m_key;
  std::size_t m_shown = 0, m_width = 0;
  std::size_t m_sort_length = 0;
  // Rows read ahead, in order; the front is the current row when the reader's is not.
  std::deque<RowTexts> m_run;
  std::optional<RowTexts> m_pending;
  bool m_from_reader = false;
  bool m_more = false;
  std::size_t m_read = 0;
  RowKey m_last;
  bool m_has_last = false;
};

// <0, 0 or >0 as `row` (values as read, all columns) comes before, with or after the current row of
// `rows`, by every key column.
int compare_to(const RowTexts& row, const OrderedRows& rows, const MergeKey& key);

// <0, 0 or >0 as `source`'s current row comes before, pairs with or comes after `target`'s; the
// first `count` key columns compared.
int compare_rows(const OrderedRows& source, const OrderedRows& target, const MergeKey& key, std::size_t count);

// Merges two streams sorted in the same key order, calling `each(version, source, target)` for
// every row: ROW_INSERTED (only in the source), ROW_DELETED (only in the target), ROW_UPDATED
// (paired, some shown column differs in its bytes) or ROW_UNCHANGED. Rows that pair do so one to
// one, so a table without a key compares as a multiset. Stops early when `stop` says so.
template <class Each>
void merge_rows(OrderedRows& source, OrderedRows& target, const MergeKey& key, const std::function<bool()>& stop,
                Each&& each) {
  const std::size_t pairing = key.pairing ? key.pairing : key.positions.size();
  std::size_t step = 0;
  while (source.more() || target.more()) {
    if ((++step & 0x3fff) == 0 && stop && stop()) return;
    const int c = !source.more() ? 1 : !target.more() ? -1 : compare_rows(source, target, key, pairing);
    if (c < 0) {
      each(model::data::ROW_INSERTED, source, target);
      source.advance();
    } else if (c > 0) {
      each(model::data::ROW_DELETED, source, target);
      target.advance();
    } else {
      bool same = true;
      for (std::size_t i = 0; i < source.shown() && same; ++i) same = source.text(i) == target.text(i);
      for (std::size_t i : key.bytes_too)
        if (same) same = source.text(i) == target.text(i);
      each(same ? model::data::ROW_UNCHANGED : model::data::ROW_UPDATED, source, target);
      source.advance();
      target.advance();
    }
  }
}

}  // namespace orvandel::vossa::transform
