#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "vossa/transform/ordered_merge.hpp"

namespace orvandel::vossa::transform {

// The rows of a table pair that differ, kept in a temporary file of their own (mode 0600, gone
// from the folder once opened) rather than in memory: a first copy into an empty table differs in
// every row. Each entry is a row version with the target's row (deletes, updates) and the source's
// (updates, inserts); entries are read back in the order they were added.
class DifferenceFile {
public:
  struct Entry {
    int version = 0;
    RowTexts source, target;
  };

  // Throws Glib::Error when no temporary file can be made.
  DifferenceFile();
  ~DifferenceFile();
  DifferenceFile(const DifferenceFile&) = delete;
  DifferenceFile& operator=(const DifferenceFile&) = delete;

  // Adds the current rows of the sides the version names. Throws Glib::Error when the file cannot
  // be written.
  void add(int version, const OrderedRows& source, const OrderedRows& target);
  std::size_t size() const { return m_entries; }

  // Reads the entries from the first on: next() fills `entry` and says whether there was one.
  void rewind();
  bool next(Entry& entry);

private:
  void write_row(const OrderedRows& rows);
  bool read_row(RowTexts& row);
  void write(const void* data, std::size_t size);
  bool read(void* data, std::size_t size);

  std::FILE* m_file = nullptr;
  std::size_t m_entries = 0;
  bool m_writing = true;
};

}  // namespace orvandel::vossa::transform
