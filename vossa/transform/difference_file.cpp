/*
 * Keeps row differences out of memory, in a temporary file read back in the order it was written.
 * A DifferenceSpill owns the descriptor and a write buffer; a DifferenceFile is one contiguous
 * byte range of a spill, held by shared pointer so that several can follow one another in it.
 * add() appends records at the range's end, then rewind() and repeated next() calls walk them
 * through a read-ahead buffer.
 */
#include "vossa/transform/difference_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "vossa/transform/work_folder.hpp"

namespace orvandel::vossa::transform {

namespace {

// Stands in the length field for a null value, which keeps it apart from an empty text of length
// 0.
constexpr std::uint32_t NULL_LENGTH = 0xffffffffu;
constexpr std::size_t BUFFER_BYTES = 1 << 20;

Glib::Error spill_error(const std::string& what) {
  // Saved first, since building the message may change errno.
  const int code = errno;
  return Glib::Error(G_FILE_ERROR, g_file_error_from_errno(code),
                     "The differences could not be kept in a temporary file: " + what + ": " + g_strerror(code));
}

// The file holds less than was written to it: something outside the run cut it.
Glib::Error ended_early(std::uint64_t at, std::uint64_t end) {
  return Glib::Error(G_FILE_ERROR, G_FILE_ERROR_IO,
                     "The temporary file of the differences ended early: at byte " + std::to_string(at) + " of " +
                         std::to_string(end) + " written. It was cut short outside the run; run it again.");
}

}  // namespace

DifferenceSpill::DifferenceSpill() : m_folder(WorkFolder::get()) {
  if (g_mkdir_with_parents(m_folder.c_str(), 0700) != 0) throw spill_error("create " + m_folder);
  WorkFolder::require(m_folder, BUFFER_BYTES, "Keeping the differences");
  std::string path = Glib::build_filename(m_folder, ".orvandel-sync-XXXXXX");
  // Made 0600; taken out of the folder at once, so nothing is left behind however the run ends.
  m_fd = g_mkstemp_full(path.data(), O_RDWR, 0600);
  if (m_fd < 0) throw spill_error("create " + path);
  g_unlink(path.c_str());
}

DifferenceSpill::~DifferenceSpill() {
  if (m_fd >= 0) close(m_fd);
}

void DifferenceSpill::append(const void* data, std::size_t size) {
  if (m_buffer.capacity() < BUFFER_BYTES) m_buffer.reserve(BUFFER_BYTES);
  m_buffer.append(static_cast<const char*>(data), size);
  if (m_buffer.size() >= BUFFER_BYTES) flush();
}

// m_written moves only once the whole buffer is out, so after a failure the same bytes still
// belong at the same offset.
void DifferenceSpill::flush() {
  WorkFolder::require(m_folder, m_buffer.size(),
                      "Keeping the differences (" + std::to_string(m_written >> 20) + " MB so far)");
  std::size_t done = 0;
  while (done < m_buffer.size()) {
    const ssize_t wrote =
        pwrite(m_fd, m_buffer.data() + done, m_buffer.size() - done, static_cast<off_t>(m_written + done));
    if (wrote < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure too, or the loop would never advance.
    if (wrote <= 0) throw spill_error("write");
    done += static_cast<std::size_t>(wrote);
  }
  m_written += m_buffer.size();
  m_buffer.clear();
}

std::size_t DifferenceSpill::read_at(std::uint64_t offset, void* data, std::size_t size) {
  // The range asked for may still sit in the write buffer, where pread cannot see it.
  if (!m_buffer.empty()) flush();
  for (;;) {
    const ssize_t got = pread(m_fd, data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw spill_error("read");
    return static_cast<std::size_t>(got);
  }
}

DifferenceFile::DifferenceFile(std::shared_ptr<DifferenceSpill> spill) : m_spill(std::move(spill)) {
  m_begin = m_end = m_spill->end();
}

// A row is its column count, then a length and the bytes for each value: "ab", null and "" take 4
// + 6 + 4 + 4 = 18 bytes.
void DifferenceFile::write_row(const OrderedRows& rows) {
  // Every column read: those that only order the rows find the row again in a read in that order.
  const std::size_t width = rows.width();
  const auto count = static_cast<std::uint32_t>(width);
  m_spill->append(&count, sizeof count);
  for (std::size_t i = 0; i < width; ++i) {
    auto text = rows.text(i);
    const std::uint32_t length = text ? static_cast<std::uint32_t>(text->size()) : NULL_LENGTH;
    m_spill->append(&length, sizeof length);
    if (text) m_spill->append(text->data(), text->size());
  }
}

void DifferenceFile::add(int version, const OrderedRows& source, const OrderedRows& target) {
  // The range must stay contiguous: once another file has added to the same spill, this one can
  // take no more.
  if (m_spill->end() != m_end) throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_FAILED, "differences added out of turn");
  const auto stored = static_cast<std::uint8_t>(version);
  m_spill->append(&stored, 1);
  if (version != model::data::ROW_DELETED) write_row(source);
  if (version != model::data::ROW_INSERTED) write_row(target);
  m_end = m_spill->end();
  ++m_entries;
  ++(version == model::data::ROW_DELETED ? m_deleted : version == model::data::ROW_UPDATED ? m_updated : m_inserted);
}

// `versions` is a bit mask: with 3 inserted, 2 updated and 4 deleted rows, inserted | updated
// gives 5. A mask of 0 counts nothing here, whereas next() takes it as no filter.
std::size_t DifferenceFile::count(int versions) const {
  return (versions & model::data::ROW_DELETED ? m_deleted : 0) + (versions & model::data::ROW_UPDATED ? m_updated : 0) +
         (versions & model::data::ROW_INSERTED ? m_inserted : 0);
}

void DifferenceFile::rewind() {
  // m_at is the offset behind the read-ahead, not the reader's own place, so the buffer has to be
  // dropped with it.
  m_at = m_begin;
  m_ahead.clear();
  m_used = 0;
}

// False means the range ended, perhaps after part of `data` was filled; next() decides whether
// that is a normal end.
bool DifferenceFile::read(void* data, std::size_t size) {
  auto* out = static_cast<char*>(data);
  while (size) {
    if (m_used == m_ahead.size()) {
      // Bounded by m_end, so that a neighbouring range in the spill is not read as this one's
      // records.
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(BUFFER_BYTES, m_end - m_at));
      if (!want) return false;
      m_ahead.resize(want);
      const std::size_t got = m_spill->read_at(m_at, m_ahead.data(), want);
      if (!got) throw ended_early(m_at, m_end);
      m_ahead.resize(got);
      m_at += got;
      m_used = 0;
    }
    // A value may straddle two fills: of 10 bytes wanted with 4 left, 4 are copied, the buffer is
    // refilled and 6 follow.
    const std::size_t take = std::min(size, m_ahead.size() - m_used);
    std::memcpy(out, m_ahead.data() + m_used, take);
    m_used += take;
    out += take;
    size -= take;
  }
  return true;
}

bool DifferenceFile::skip(std::size_t size) {
  const std::size_t buffered = std::min(size, m_ahead.size() - m_used);
  m_used += buffered;
  size -= buffered;
  if (!size) return true;
  // What is not read ahead yet is passed over without being read.
  if (m_end - m_at < size) throw ended_early(m_at, m_end);
  // The read-ahead is used up here, so the next read() refills from the new offset: skipping 5,000
  // bytes with 2,000 buffered moves m_at by 3,000.
  m_at += size;
  return true;
}

bool DifferenceFile::skip_row() {
  std::uint32_t count = 0;
  if (!read(&count, sizeof count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!read(&length, sizeof length)) return false;
    if (length != NULL_LENGTH && !skip(length)) return false;
  }
  return true;
}

bool DifferenceFile::read_row(RowTexts& row) {
  std::uint32_t count = 0;
  if (!read(&count, sizeof count)) return false;
  row.resize(count);
  for (auto& value : row) {
    std::uint32_t length = 0;
    if (!read(&length, sizeof length)) return false;
    if (length == NULL_LENGTH) {
      value.reset();
      continue;
    }
    // A string already there keeps its capacity for the next value.
    if (!value) value.emplace();
    value->resize(length);
    if (!read(value->data(), length)) return false;
  }
  return true;
}

bool DifferenceFile::next(Entry& entry, int versions) {
  for (;;) {
    std::uint8_t version = 0;
    // Only here, between two records, is running out of bytes the normal end; inside a record it
    // throws.
    if (!read(&version, 1)) {
      // The read-ahead is not kept past the end.
      std::string().swap(m_ahead);
      m_used = 0;
      return false;
    }
    const bool has_source = version != model::data::ROW_DELETED, has_target = version != model::data::ROW_INSERTED;
    // A record does not store its total size, so an unwanted one is still walked value by value.
    if (versions && !(version & versions)) {
      if ((has_source && !skip_row()) || (has_target && !skip_row())) throw ended_early(m_at, m_end);
      continue;
    }
    entry.version = version;
    // The rows' strings are reused from entry to entry.
    if (!has_source) entry.source.clear();
    else if (!read_row(entry.source)) throw ended_early(m_at, m_end);
    if (!has_target) entry.target.clear();
    else if (!read_row(entry.target)) throw ended_early(m_at, m_end);
    return true;
  }
}

}  // namespace orvandel::vossa::transform
