/*
 * Feeds a sample of bytes to the uchardet detector and returns the name it reports. The file and
 * stream variants only gather the sample, at most sample_size bytes, and hand it to detect_buffer,
 * the one place that takes the lock, so slow reading does not hold up other detections.
 */
#include "vossa/helpers/encoding_helper.hpp"

#include <vector>

#include <giomm/inputstream.h>
#include <glib.h>
#include <glibmm/error.h>
#include <uchardet/uchardet.h>

#include "marnel/core/regular_file.hpp"

namespace orvandel::vossa::helpers {

EncodingHelper::EncodingHelper() : m_detector(uchardet_new(), uchardet_delete) {}

EncodingHelper::~EncodingHelper() = default;

EncodingHelper& EncodingHelper::get_singleton() {
  // Kept until the process ends, as every caller may hold on to it.
  static EncodingHelper* const instance = new EncodingHelper();
  return *instance;
}

std::string EncodingHelper::detect_buffer(std::span<const std::uint8_t> data) {
  // Held until the result is copied into the returned string, because the name belongs to the
  // detector and the next reset may invalidate it.
  std::lock_guard lock(m_mutex);
  uchardet_reset(m_detector.get());
  uchardet_handle_data(m_detector.get(), reinterpret_cast<const char*>(data.data()), data.size());
  uchardet_data_end(m_detector.get());
  const char* charset = uchardet_get_charset(m_detector.get());
  return charset ? charset : "";
}

std::string EncodingHelper::detect_file(const std::string& file_name) {
  std::string head;
  try {
    head = model::core::RegularFile::read_head(file_name, sample_size);
  } catch (const Glib::Error&) {
    return {};
  }
  return detect_buffer({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()});
}

std::string EncodingHelper::detect_stream(const Glib::RefPtr<Gio::InputStream>& stream) {
  g_return_val_if_fail(stream, std::string());
  std::vector<std::uint8_t> sample(sample_size);
  std::size_t filled = 0;
  try {
    // A read may return fewer bytes than asked before the end, so only zero ends the loop early.
    while (filled < sample.size()) {
      const auto got = stream->read(sample.data() + filled, sample.size() - filled);
      if (got <= 0) break;
      filled += static_cast<std::size_t>(got);
    }
  } catch (const Glib::Error&) {
    return {};
  }
  // Cuts the unfilled zero bytes, which the detector would otherwise take as data.
  sample.resize(filled);
  return detect_buffer(sample);
}

}  // namespace orvandel::vossa::helpers
