#include "vossa/transform/difference_file.hpp"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>

namespace orvandel::vossa::transform {

namespace {

constexpr std::uint32_t NULL_LENGTH = 0xffffffffu;
constexpr std::size_t BUFFER_BYTES = 1 << 20;

Glib::Error file_error(const std::string& what) {
  return Glib::Error(G_FILE_ERROR, g_file_error_from_errno(errno),
                     "The differences could not be kept in a temporary file: " + what + ": " + g_strerror(errno));
}

}  // namespace

DifferenceFile::DifferenceFile() {
  GError* error = nullptr;
  gchar* path = nullptr;
  // Made 0600; taken out of the folder at once, so nothing is left behind however the run ends.
  const int fd = g_file_open_tmp("orvandel-sync-XXXXXX", &path, &error);
  if (fd < 0) throw Glib::Error(error);
  g_unlink(path);
  g_free(path);
  m_file = fdopen(fd, "w+b");
  if (!m_file) {
    close(fd);
    throw file_error("open");
  }
  setvbuf(m_file, nullptr, _IOFBF, BUFFER_BYTES);
}

DifferenceFile::~DifferenceFile() {
  if (m_file) std::fclose(m_file);
}

void DifferenceFile::write(const void* data, std::size_t size) {
  if (size && std::fwrite(data, 1, size, m_file) != size) throw file_error("write");
}

bool DifferenceFile::read(void* data, std::size_t size) { return !size || std::fread(data, 1, size, m_file) == size; }

void DifferenceFile::write_row(const OrderedRows& rows) {
  const auto count = static_cast<std::uint32_t>(rows.shown());
  write(&count, sizeof count);
  for (std::size_t i = 0; i < rows.shown(); ++i) {
    auto text = rows.text(i);
    const std::uint32_t length = text ? static_cast<std::uint32_t>(text->size()) : NULL_LENGTH;
    write(&length, sizeof length);
    if (text) write(text->data(), text->size());
  }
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
    if (!value) value.emplace();
    value->resize(length);
    if (!read(value->data(), length)) return false;
  }
  return true;
}

void DifferenceFile::add(int version, const OrderedRows& source, const OrderedRows& target) {
  if (!m_writing) {
    std::fseek(m_file, 0, SEEK_END);
    m_writing = true;
  }
  const auto stored = static_cast<std::uint8_t>(version);
  write(&stored, 1);
  if (version != model::data::ROW_DELETED) write_row(source);
  if (version != model::data::ROW_INSERTED) write_row(target);
  ++m_entries;
}

void DifferenceFile::rewind() {
  std::fflush(m_file);
  std::rewind(m_file);
  m_writing = false;
}

bool DifferenceFile::next(Entry& entry) {
  if (m_writing) return false;
  std::uint8_t version = 0;
  if (!read(&version, 1)) return false;
  entry.version = version;
  // The rows' strings are reused from entry to entry.
  if (entry.version == model::data::ROW_DELETED) entry.source.clear();
  else if (!read_row(entry.source)) throw file_error("read");
  if (entry.version == model::data::ROW_INSERTED) entry.target.clear();
  else if (!read_row(entry.target)) throw file_error("read");
  return true;
}

}  // namespace orvandel::vossa::transform
