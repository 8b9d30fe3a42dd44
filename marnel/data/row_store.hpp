#pragma once

// The compact store behind a table model (not a public API): rows of texts in large blocks, each row
// written once as [end offset of each cell][cell bytes], 16-bit offsets for rows under 32 KiB and
// 32-bit ones above, the top bit of an offset marking NULL. A row is named by a tagged address:
// bit 0 set (stored row), bit 1 set when its offsets are 32-bit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orvandel::model::data::detail {

class RowStore {
public:
  explicit RowStore(std::size_t n_columns) : m_n_columns(n_columns) {}
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;

  static bool is_stored(std::uintptr_t slot) { return (slot & 1u) != 0; }

  // Copies one row of cells (a null pointer is NULL) and returns its tagged address.
  std::uintptr_t append(const char* const* cells, const std::size_t* lengths);

  // A cell's bytes, or nullopt for NULL. The view lives as long as the store.
  std::optional<std::string_view> cell(std::uintptr_t slot, std::size_t column) const {
    auto* row = reinterpret_cast<const std::uint8_t*>(slot & ~std::uintptr_t{3});
    std::size_t start = 0, end = 0;
    bool null = false;
    if (slot & 2u) {
      const auto* offsets = reinterpret_cast<const std::uint32_t*>(row);
      end = offsets[column];
      null = end & 0x80000000u;
      end &= 0x7fffffffu;
      if (column) start = offsets[column - 1] & 0x7fffffffu;
      row += m_n_columns * 4;
    } else {
      const auto* offsets = reinterpret_cast<const std::uint16_t*>(row);
      end = offsets[column];
      null = end & 0x8000u;
      end &= 0x7fffu;
      if (column) start = offsets[column - 1] & 0x7fffu;
      row += m_n_columns * 2;
    }
    if (null) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(row) + start, end - start);
  }

  std::size_t get_n_columns() const { return m_n_columns; }
  // Bytes allocated for blocks.
  std::size_t get_allocated() const { return m_allocated; }

private:
  std::uint8_t* reserve(std::size_t size);

  std::size_t m_n_columns;
  std::vector<std::unique_ptr<std::uint8_t[]>> m_blocks;
  std::uint8_t* m_next = nullptr;
  std::size_t m_left = 0;
  std::size_t m_block_size = 64 * 1024;
  std::size_t m_allocated = 0;
};

}  // namespace orvandel::model::data::detail
