#include "marnel/meta/meta_batch.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace orvandel::model::meta {

namespace {
// Below this a block would not fill one large page: the objects are made as usual.
constexpr std::size_t LARGE_PAGE = std::size_t(2) << 20;
}  // namespace

struct MetaBatch::Block {
  char* begin = nullptr;
  char* end = nullptr;
  char* next = nullptr;
  // The batch itself and each object made with it.
  std::atomic<std::size_t> holders{1};
};

MetaBatch::MetaBatch(std::size_t bytes) {
  if (bytes < LARGE_PAGE) return;
  const std::size_t wanted = (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
  // Where a large page starts, so that the system can back the block with large pages.
  auto* begin = static_cast<char*>(std::aligned_alloc(LARGE_PAGE, wanted));
  if (!begin) return;
  // Only a hint: without large pages the block still saves the allocator's work.
  madvise(begin, wanted, MADV_HUGEPAGE);
  m_block = new Block;
  m_block->begin = m_block->next = begin;
  m_block->end = begin + wanted;
}

MetaBatch::~MetaBatch() {
  if (m_block) release(m_block);
}

void MetaBatch::release(Block* block) {
  if (block->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  std::free(block->begin);
  delete block;
}

void* MetaBatch::take(Block* block, std::size_t bytes, std::size_t alignment) {
  alignment = std::max(alignment, alignof(std::max_align_t));
  auto at = (reinterpret_cast<std::uintptr_t>(block->next) + alignment - 1) & ~(alignment - 1);
  char* room = reinterpret_cast<char*>(at);
  block->holders.fetch_add(1, std::memory_order_relaxed);
  if (room + bytes > block->end) return nullptr;
  block->next = room + bytes;
  return room;
}

bool MetaBatch::owns(const Block* block, const void* p) {
  auto* at = static_cast<const char*>(p);
  return at >= block->begin && at < block->end;
}

}  // namespace orvandel::model::meta
