#include "marnel/data/row_store.hpp"

#include <algorithm>
#include <cstring>

namespace orvandel::model::data::detail {

namespace {
constexpr std::size_t max_block_size = 8 * 1024 * 1024;
}

std::uint8_t* RowStore::reserve(std::size_t size) {
  if (size > m_left) {
    // Blocks grow to a limit instead of one buffer being copied as it grows, so that filling the
    // store never holds two copies of it; pages of a block that are never written stay unmapped.
    std::size_t block = std::max(m_block_size, size);
    m_blocks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(block));
    m_allocated += block;
    m_next = m_blocks.back().get();
    m_left = block;
    if (m_block_size < max_block_size) m_block_size *= 2;
  }
  std::uint8_t* at = m_next;
  m_next += size;
  m_left -= size;
  return at;
}

std::uintptr_t RowStore::append(const char* const* cells, const std::size_t* lengths) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < m_n_columns; ++i)
    if (cells[i]) total += lengths[i];
  const bool wide = total >= 0x8000u;
  const std::size_t header = m_n_columns * (wide ? 4 : 2);
  // At least 4 bytes, so that every row has an address of its own (a model without columns too).
  const std::size_t size = std::max<std::size_t>((header + total + 3) & ~std::size_t{3}, 4);
  std::uint8_t* row = reserve(size);
  std::uint8_t* data = row + header;
  std::size_t end = 0;
  for (std::size_t i = 0; i < m_n_columns; ++i) {
    std::uint32_t offset;
    if (cells[i]) {
      std::memcpy(data + end, cells[i], lengths[i]);
      end += lengths[i];
      offset = static_cast<std::uint32_t>(end);
    } else {
      offset = static_cast<std::uint32_t>(end) | (wide ? 0x80000000u : 0x8000u);
    }
    if (wide) {
      std::memcpy(row + i * 4, &offset, 4);
    } else {
      auto narrow = static_cast<std::uint16_t>(offset);
      std::memcpy(row + i * 2, &narrow, 2);
    }
  }
  return reinterpret_cast<std::uintptr_t>(row) | 1u | (wide ? 2u : 0u);
}

}  // namespace orvandel::model::data::detail
