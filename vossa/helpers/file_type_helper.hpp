#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

namespace Gio {
class InputStream;
}
typedef struct _GInputStream GInputStream;

namespace orvandel::vossa::helpers {

// Names the kind of a block of binary data by its leading bytes, from the signature table of the
// application's resource bundle. The table is read once; afterwards it is only read, so guesses
// may run on any thread.
class FileTypeHelper {
public:
  static constexpr const char* resource_path = "/app/settings/extensions.json";
  static constexpr const char* unknown_type = "unknown/unknown";

  // One kind of the table, as read: its extension, MIME type and signatures ("offset,HEX").
  struct FileType {
    std::string name;
    std::string mime;
    std::vector<std::string> signs;
  };

  // The process-wide instance, loaded from resource_path on first use. When the bundle is not
  // registered by then, the table stays empty for the life of the process.
  static FileTypeHelper& get_singleton();
  // A table read from another registered resource, or from a stream of the same JSON form; the
  // singleton's loading goes the same way. Failures are logged and leave the table empty.
  static std::unique_ptr<FileTypeHelper> create(const std::string& resource);
  static std::unique_ptr<FileTypeHelper> create(const Glib::RefPtr<Gio::InputStream>& stream);

  FileTypeHelper(const FileTypeHelper&) = delete;
  FileTypeHelper& operator=(const FileTypeHelper&) = delete;
  ~FileTypeHelper();

  // The MIME type of the first kind, in table order, one of whose signatures the data carries
  // with at least one byte after it; unknown_type when none does.
  std::string guess_file_type(std::span<const std::uint8_t> data) const;

  const std::vector<FileType>& get_file_types() const { return m_file_types; }

private:
  // A signature decoded once: a signature that can never match (no hexadecimal part, a negative
  // offset, an odd or non-upper-case hexadecimal text) is kept as unusable.
  struct Signature {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
    bool usable = false;
  };

  FileTypeHelper();
  void read(GInputStream* stream);
  void add(FileType file_type);

  std::vector<FileType> m_file_types;
  // m_signatures[i] holds the decoded signatures of m_file_types[i].
  std::vector<std::vector<Signature>> m_signatures;
};

}  // namespace orvandel::vossa::helpers
