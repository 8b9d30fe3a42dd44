#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include <glibmm/refptr.h>

namespace Gio {
class InputStream;
}

struct uchardet;

namespace orvandel::vossa::helpers {

// Guesses the character set of raw text bytes. One process-wide instance owns the detector;
// detections are serialised on it, since the detector keeps state from one reset to its result.
class EncodingHelper {
public:
  // How much of a file or stream is read for a guess.
  static constexpr std::size_t sample_size = 1024 * 1024;

  static EncodingHelper& get_singleton();

  EncodingHelper(const EncodingHelper&) = delete;
  EncodingHelper& operator=(const EncodingHelper&) = delete;
  ~EncodingHelper();

  // The detector's name for the character set ("UTF-8", "ASCII", "WINDOWS-1252", ...), or the
  // empty text when it names none.
  std::string detect_buffer(std::span<const std::uint8_t> data);
  // The same for the first sample_size bytes of a file; the empty text when it cannot be read.
  std::string detect_file(const std::string& file_name);
  // The same for the next sample_size bytes of a stream (which it consumes); the empty text when
  // reading fails.
  std::string detect_stream(const Glib::RefPtr<Gio::InputStream>& stream);

private:
  EncodingHelper();

  std::unique_ptr<uchardet, void (*)(uchardet*)> m_detector;
  std::mutex m_mutex;
};

}  // namespace orvandel::vossa::helpers
