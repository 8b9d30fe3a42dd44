/*
 * Builds a PNG file in memory from its signature and three chunks, streaming the pixel rows
 * through GLib's zlib compressor so that the raw image is never held whole.
 */
#include "tests/support/pictures.hpp"

#include <algorithm>
#include <vector>

#include <gio/gio.h>

namespace orvandel::tests {

std::string black_png(std::uint32_t side) {
  auto crc = [](const std::string& bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char byte : bytes) {
      c ^= byte;
      // Subtracting the low bit from zero gives all ones or zero, which applies the polynomial
      // without a branch.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    // The length counts the data alone, while the checksum covers the type as well.
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
  };
  // Each row is a filter byte and side / 8 bytes of zeros, deflated a megabyte at a time.
  GZlibCompressor* zlib = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9);
  const std::vector<char> zeros(1 << 20, 0);
  std::vector<char> out(1 << 16);
  std::string deflated;
  // For a side of 30000 a row takes 1 + 3750 bytes, 112530000 in all; the 64-bit type leaves room
  // for larger sides.
  std::uint64_t left = std::uint64_t(side) * (1 + (side + 7) / 8);
  for (GConverterResult result = G_CONVERTER_CONVERTED;
       result != G_CONVERTER_FINISHED && result != G_CONVERTER_ERROR;) {
    const gsize offered = static_cast<gsize>(std::min<std::uint64_t>(left, zeros.size()));
    gsize read = 0, written = 0;
    result = g_converter_convert(G_CONVERTER(zlib), zeros.data(), offered, out.data(), out.size(),
                                 offered == left ? G_CONVERTER_INPUT_AT_END : G_CONVERTER_NO_FLAGS, &read, &written,
                                 nullptr);
    deflated.append(out.data(), written);
    // The compressor may take less than it was offered. Once nothing is left, further calls offer
    // zero bytes until it has written out its remaining output.
    left -= read;
  }
  g_object_unref(zlib);
  const std::string header = be32(side) + be32(side) + std::string{1, 0, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) + chunk("IEND", "");
}

}  // namespace orvandel::tests
