#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

namespace orvandel::model::meta {

// One block of memory for the many objects a single listing makes (the 20,000 tables of a large
// database). The system hands it over at once, in large pages where it can: taking those objects'
// memory a page at a time cost more than making them. The block goes back to the system once the
// batch and every object made with it are gone; an object that does not fit is made as usual.
// Objects are made on one thread at a time; they may go on any.
class MetaBatch {
  struct Block;

public:
  // Room for `count` objects of classes no larger than `Largest` (with their reference counts).
  template <class... Largest> static MetaBatch for_objects(std::size_t count) {
    return MetaBatch(count * (std::max({sizeof(Largest)...}) + CONTROL_BYTES));
  }
  explicit MetaBatch(std::size_t bytes);
  MetaBatch(const MetaBatch&) = delete;
  MetaBatch& operator=(const MetaBatch&) = delete;
  MetaBatch& operator=(MetaBatch&&) = delete;
  ~MetaBatch();

  // Hands out memory of the batch's block to std::allocate_shared.
  template <class T> class Allocator {
  public:
    using value_type = T;
    explicit Allocator(const MetaBatch& batch) : m_block(batch.m_block) {}
    template <class U> Allocator(const Allocator<U>& other) : m_block(other.m_block) {}

    T* allocate(std::size_t n) {
      void* room = m_block ? take(m_block, n * sizeof(T), alignof(T)) : nullptr;
      return static_cast<T*>(room ? room : ::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
      if (!m_block) {
        ::operator delete(p, n * sizeof(T));
        return;
      }
      if (!owns(m_block, p)) ::operator delete(p, n * sizeof(T));
      release(m_block);
    }
    template <class U> bool operator==(const Allocator<U>& other) const { return m_block == other.m_block; }

  private:
    template <class U> friend class Allocator;
    Block* m_block;
  };

  template <class T> std::shared_ptr<T> make() const { return std::allocate_shared<T>(Allocator<T>(*this)); }

private:
  // What a shared object's reference counts add to it, at most.
  static constexpr std::size_t CONTROL_BYTES = 32;

  // Room for `bytes` from `block`, or null when it has none left. Either way the object made holds
  // the block until `release`: its allocator refers to it.
  static void* take(Block* block, std::size_t bytes, std::size_t alignment);
  static bool owns(const Block* block, const void* p);
  static void release(Block* block);

  Block* m_block = nullptr;
};

}  // namespace orvandel::model::meta
