#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vossa/transform/ordered_merge.hpp"

namespace orvandel::vossa::transform {

// A temporary file in the program's cache folder (WorkFolder; mode 0600, gone from the folder once
// opened) that the differences of a run's
// tables are kept in rather than in memory, one table after the other: a first copy into an empty
// table differs in every row.
class DifferenceSpill {
public:
  // Throws Glib::Error when no temporary file can be made. Each write first checks that the folder
  // has room for it, and says what is needed when not.
  DifferenceSpill();
  ~DifferenceSpill();
  DifferenceSpill(const DifferenceSpill&) = delete;
  DifferenceSpill& operator=(const DifferenceSpill&) = delete;

  // Appends bytes at the end; the offset where the next ones go.
  void append(const void* data, std::size_t size);
  std::uint64_t end() const { return m_written + m_buffer.size(); }
  // Writes out what is buffered. Throws Glib::Error when the file cannot be written.
  void flush();
  // Reads up to `size` bytes at `offset`; how many were read.
  std::size_t read_at(std::uint64_t offset, void* data, std::size_t size);

private:
  std::string m_folder;
  int m_fd = -1;
  std::uint64_t m_written = 0;
  std::string m_buffer;
};

// The rows of one table pair that differ, kept in the run's spill. Each entry is a row version with
// the target's row (deletes, updates) and the source's (updates, inserts), each with every column
// read (the table's, then those that only order the rows); entries are read back in the order they
// were added. A table's entries are added before the next table's.
class DifferenceFile {
public:
  struct Entry {
    int version = 0;
    RowTexts source, target;
  };

  explicit DifferenceFile(std::shared_ptr<DifferenceSpill> spill);

  // Adds the current rows of the sides the version names. Throws Glib::Error when the spill cannot
  // be written.
  void add(int version, const OrderedRows& source, const OrderedRows& target);
  std::size_t size() const { return m_entries; }
  // Entries whose version is one of `versions` (or'ed).
  std::size_t count(int versions) const;

  // Reads the entries from the first on: next() fills `entry` with the next entry whose version is
  // one of `versions` (or'ed; 0: any) and says whether there was one.
  void rewind();
  bool next(Entry& entry, int versions = 0);

private:
  void write_row(const OrderedRows& rows);
  bool read_row(RowTexts& row);
  bool skip_row();
  bool read(void* data, std::size_t size);
  bool skip(std::size_t size);

  std::shared_ptr<DifferenceSpill> m_spill;
  std::uint64_t m_begin = 0, m_end = 0;
  std::size_t m_entries = 0;
  std::size_t m_deleted = 0, m_updated = 0, m_inserted = 0;
  // Reading: the next offset, and the bytes read ahead from it (freed at the end).
  std::uint64_t m_at = 0;
  std::string m_ahead;
  std::size_t m_used = 0;
};

}  // namespace orvandel::vossa::transform
