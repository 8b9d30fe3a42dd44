/*
 * Checks how FileTypeHelper loads a JSON table of signatures and uses it to guess a MIME type from
 * the first bytes of some data. A table lists kinds in order, each with signatures of the form
 * "offset,hex", and the first kind that matches wins. Some tests use the table in the
 * application's resources; others feed small tables through memory streams, or through a stream
 * that fails on purpose. Loading never fails outright: a table that cannot be read is reported and
 * stays empty, and each guess is then unknown/unknown. The fixture sets up logging in a scratch
 * folder so that the reports can be read back.
 */
#include "vossa/helpers/file_type_helper.hpp"

#include <giomm/error.h>
#include <giomm/memoryinputstream.h>
#include <gtest/gtest.h>

#include "tests/support/resources.hpp"
#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace file_type_helper_test {
namespace {

using orvandel::vossa::contracts::log::ILogManager;
using orvandel::vossa::contracts::log::LogLevel;
using orvandel::vossa::foundation::LoggingService;
using orvandel::vossa::foundation::Services;
using orvandel::vossa::helpers::FileTypeHelper;
using Bytes = std::vector<std::uint8_t>;

// Ints are taken so that values above 0x7F can be listed without casts. With a size, short data is
// filled up with blanks, not zeros, as a run of zeros could match signatures itself.
Bytes bytes(std::initializer_list<int> values, std::size_t size = 0) {
  Bytes data;
  for (int v : values) data.push_back(static_cast<std::uint8_t>(v));
  if (data.size() < size) data.resize(size, 0x20);
  return data;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Puts a signature deep inside otherwise uniform data. The offset plus the text's length must not
// exceed the size, since the copy does not grow the buffer.
Bytes at(std::size_t offset, const std::string& s, std::size_t size, std::uint8_t fill = 0) {
  Bytes data(size, fill);
  std::copy(s.begin(), s.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
  return data;
}

std::unique_ptr<FileTypeHelper> from_json(const std::string& json) {
  auto stream = Gio::MemoryInputStream::create();
  // The stream gets its own copy and frees it with g_free, so it does not depend on how long the
  // caller's string lives.
  auto* copy = g_strdup(json.c_str());
  stream->add_data(copy, static_cast<gssize>(json.size()), g_free);
  return FileTypeHelper::create(stream);
}

// Serves a small valid table, then fails the read or the close with an input/output error.
class FailingStream : public Gio::InputStream {
public:
  // Selects the step that fails, so that loss of the data and failure after complete data can be
  // tested apart.
  enum class Fail { read, close };
  static Glib::RefPtr<FailingStream> create(Fail fail) {
    return Glib::make_refptr_for_instance(new FailingStream(fail));
  }

protected:
  // Passing a name to Glib::ObjectBase makes glibmm register a type of its own for this class, so
  // that the overridden virtual functions are the ones GIO calls.
  explicit FailingStream(Fail fail) : Glib::ObjectBase("OrvandelTestFailingStream"), m_fail(fail) {}

  // Hands out the table from where the last read stopped, at most count bytes at a time. Once all
  // is served n is 0, which GIO takes as the end of the stream.
  gssize read_vfunc(void* buffer, gsize count, const Glib::RefPtr<Gio::Cancellable>&) override {
    // glibmm turns this exception into an error for the C caller, so the helper meets it like a
    // real read error.
    if (m_fail == Fail::read) throw Gio::Error(Gio::Error::FAILED, "disk gone");
    const std::string_view rest = std::string_view(kTable).substr(m_done);
    const gsize n = std::min(count, rest.size());
    std::copy_n(rest.data(), n, static_cast<char*>(buffer));
    m_done += n;
    return static_cast<gssize>(n);
  }
  bool close_vfunc(const Glib::RefPtr<Gio::Cancellable>&) override {
    if (m_fail == Fail::close) throw Gio::Error(Gio::Error::FAILED, "cannot close");
    return true;
  }

private:
  static constexpr const char* kTable = R"({"pdf": {"signs": ["0,25504446"], "mime": "application/pdf"}})";
  Fail m_fail;
  // Bytes served so far; it never passes the table's length, which keeps substr in range.
  std::size_t m_done = 0;
};

class FileTypeHelperTest : public testing::Test {
protected:
  // Done once for the whole suite, before the first test asks for the built-in table.
  static void SetUpTestSuite() { orvandel::tests::register_resource_bundle(); }

  // The log manager has to be registered before logging starts, and the service registry has to
  // exist before that. Each test gets a new scratch folder and so reads only its own log.
  void SetUp() override {
    Services::initialize();
    Services::register_type<ILogManager, orvandel::vossa::supports::log::LogManager>();
    LoggingService::initialize(kApp, LogLevel::PLAIN, m_folder.path(), 1048576);
  }
  // GoogleTest calls this before the fixture's members are destroyed, so logging stops while the
  // scratch folder still exists.
  void TearDown() override { LoggingService::shutdown(); }

  // The application log written so far.
  std::string log() const { return m_folder.read(kAppLog); }

  static constexpr const char* kApp = "Orvandel MySQL AI";
  // Made of the application name above plus "-000.log"; the two have to be changed together.
  static constexpr const char* kAppLog = "Orvandel MySQL AI-000.log";
  orvandel::tests::ScratchFolder m_folder;
};

// Pins the built-in table exactly. Since the first match wins, moving an entry can change the
// answer for real files, so the order is checked as well as the counts.
TEST_F(FileTypeHelperTest, BundleHoldsTheKindsInOrder) {
  const std::string expected_order =
      "txt 123 cpl epub ttf gz tgz hqx doc mxf lha lzh exe class dll img iso ogx oxps pdf p10 pls eps ai rtf gif "
      "tsa msf fdf fm kmz tpl kwd wk4 wk3 wk1 apr nsf ntf org lwp sam mif xul asf cab xls xla chm ppt pps wks wpl "
      "xps cif odp odt ott pptx xlsx docx prc pdb qxd rar mmf cap dmp wpd xar spf dtd zip amr au m4a mp3 oga ogg qcp "
      "koz bmp dib emf fits jp2 jpg jpeg jpe jfif png tiff tif psd dwg ico mdi hdr pcx wmf eml art manifest log tsv "
      "vcf dms dot ts 3gp 3g2 mp4 m4v mpeg mpg ogv mov cpt sxc sxd sxi sxw bz2 vcd csh spl jar rpm swf sit tar xpi "
      "xz mid midi aiff flac wma ram rm ra wav webp pgm rgb webm flv mkv asx wmv avi";
  const auto& helper = FileTypeHelper::get_singleton();
  EXPECT_EQ(&helper, &FileTypeHelper::get_singleton());
  const auto& kinds = helper.get_file_types();
  // Stops here on a wrong count, as the comparisons below would only add noise.
  ASSERT_EQ(kinds.size(), 151u);
  std::string order;
  std::size_t signs = 0;
  for (const auto& kind : kinds) {
    order += (order.empty() ? "" : " ") + kind.name;
    signs += kind.signs.size();
    EXPECT_FALSE(kind.mime.empty()) << kind.name;
    EXPECT_FALSE(kind.signs.empty()) << kind.name;
  }
  EXPECT_EQ(order, expected_order);
  EXPECT_EQ(signs, 242u);
}

// The expected types are what the table's order yields, not always the most exact one. An
// executable is reported as application/cpl+xml because cpl stands ahead of exe. A tar archive
// padded with zeros is taken for application/vnd.palm, while the same archive with other bytes in
// front reaches the tar entry.
TEST_F(FileTypeHelperTest, RealHeadersGiveTheFirstMatchingKind) {
  struct Case {
    const char* what;
    Bytes data;
    const char* mime;
  };
  const Case cases[] = {
      {"png", bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'}), "image/png"},
      {"jpeg", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'}), "image/jpeg"},
      {"pdf", text("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"), "application/pdf"},
      {"gzip", bytes({0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0, 0x03}), "application/gzip"},
      {"bzip2", text("BZh91AY&SY"), "application/x-bzip2"},
      {"xz", bytes({0xFD, '7', 'z', 'X', 'Z', 0x00, 0x00, 0x04}), "application/x-xz"},
      {"gif 89a", text("GIF89a\x01\x00\x01\x00"), "image/gif"},
      {"gif 87a", text("GIF87a\x01\x00\x01\x00"), "application/tamp-sequence-adjust"},
      {"bmp", bytes({'B', 'M', 0x36, 0x28, 0, 0, 0, 0}), "image/bmp"},
      {"wav", text("RIFF\x24\x08\x00\x00WAVEfmt "), "audio/qcelp"},
      {"webp", text("RIFF\x24\x08\x00\x00WEBPVP8 "), "audio/qcelp"},
      {"ole2 spreadsheet", bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, 1024), "application/msword"},
      {"zip", bytes({'P', 'K', 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00}), "application/oxps"},
      {"docx", bytes({'P', 'K', 0x03, 0x04, 0x14, 0x00, 0x06, 0x00, 0x08, 0x00}), "application/oxps"},
      {"epub", bytes({'P', 'K', 0x03, 0x04, 0x0A, 0x00, 0x02, 0x00, 0x00, 0x00}), "application/epub+zip"},
      {"spanned zip", bytes({'P', 'K', 0x07, 0x08, 'P', 'K', 0x03, 0x04}), "application/zip"},
      {"exe", bytes({'M', 'Z', 0x90, 0x00, 0x03, 0x00}), "application/cpl+xml"},
      {"java class", bytes({0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x00, 0x00, 0x34}), "application/java-vm"},
      {"rar", text(std::string("Rar!\x1A\x07\x00\xCF", 8)), "application/x-rar-compressed"},
      {"rtf", text("{\\rtf1\\ansi\\deff0"), "application/rtf"},
      {"ogg", text(std::string("OggS\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x01", 15)), "application/ogg"},
      {"mp3", text("ID3\x04\x00\x00\x00\x00\x00\x23"), "audio/mpeg"},
      {"flac", text(std::string("fLaC\x00\x00\x00\x22\x10\x00", 10)), "audio/x-flac"},
      {"webm", bytes({0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x86, 0x81}), "video/webm"},
      {"mp4", bytes({0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0}), "video/mp4"},
      {"utf-8 bom", text("\xEF\xBB\xBFhello"), "text/plain"},
      {"utf-16 bom", bytes({0xFF, 0xFE, 'h', 0}), "text/plain"},
      {"tar", at(257, "ustar", 512, 0), "application/vnd.palm"},
      {"tar, long name", at(257, "ustar", 512, 'n'), "application/x-tar"},
      {"iso", at(32769, "CD001", 40000), "application/octet-stream"},
      {"other zero-led data", bytes({0, 0x11, 0x22}), "video/quicktime"},
      {"plain text", text("hello world"), "unknown/unknown"},
      {"elf", bytes({0x7F, 'E', 'L', 'F', 2, 1, 1, 0}), "unknown/unknown"},
      {"lower-case sign never matches", bytes({0x7E, 0x74, 0x2C, 0x01, 0x50, 0x70}), "unknown/unknown"},
      {"empty", Bytes(), "unknown/unknown"},
  };
  const auto& helper = FileTypeHelper::get_singleton();
  // The label is printed with a failure, since the MIME type alone would not tell which case
  // broke.
  for (const auto& c : cases) EXPECT_EQ(helper.guess_file_type(c.data), c.mime) << c.what;
}

// Data that ends exactly with the signature does not match; at least one more byte is needed. The
// four bytes of %PDF are unknown, five are a PDF.
TEST_F(FileTypeHelperTest, DataMustGoOnPastTheSignature) {
  const auto& helper = FileTypeHelper::get_singleton();
  EXPECT_EQ(helper.guess_file_type(bytes({0x25, 0x50, 0x44, 0x46})), "unknown/unknown");
  EXPECT_EQ(helper.guess_file_type(bytes({0x25, 0x50, 0x44, 0x46, 0x2D})), "application/pdf");
  // The mark starts at 32769 and is 5 bytes long, so 32774 bytes end right behind it and the ISO
  // entry is passed over. The leading zeros then match another kind.
  EXPECT_EQ(helper.guess_file_type(at(32769, "CD001", 32774)), "application/vnd.palm");
  EXPECT_NE(helper.guess_file_type(Bytes(100, 0)), "application/octet-stream");
}

// Feeds a table with good and odd signatures. A negative offset, an odd number of hex digits and a
// missing comma each leave a kind that matches nothing, but the kind stays listed. Entries that
// are not objects and signatures that are not strings are dropped.
TEST_F(FileTypeHelperTest, SignaturesAreReadAsOffsetCommaHex) {
  testing::internal::CaptureStderr();
  const auto helper = from_json(R"({
    "neg": {"signs": ["-1,41"], "mime": "x/negative-offset"},
    "odd": {"signs": ["0,414"], "mime": "x/odd-length"},
    "nocomma": {"signs": ["4142"], "mime": "x/no-comma"},
    "skipped": "not an object",
    "b": {"signs": [5, "0,42"], "mime": "x/b"},
    "c": {"signs": ["1,43,44"], "mime": "x/c"},
    "any": {"signs": ["3,"], "mime": "x/four-bytes-or-more"}
  })");
  // No guess has been made yet, so this message stems from loading the table.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("signature_hex != NULL"), std::string::npos);

  std::vector<std::string> names;
  for (const auto& kind : helper->get_file_types()) names.push_back(kind.name);
  EXPECT_EQ(names, (std::vector<std::string>{"neg", "odd", "nocomma", "b", "c", "any"}));
  // Index 3 is "b": the number 5 is gone and only the string is kept.
  EXPECT_EQ(helper->get_file_types()[3].signs, std::vector<std::string>{"0,42"});

  // 41 and 42 are the codes of A and B, so this input would match if one of the first three
  // signatures were read leniently.
  EXPECT_EQ(helper->guess_file_type(text("AB")), "unknown/unknown");
  EXPECT_EQ(helper->guess_file_type(text("BB")), "x/b");
  // The second field alone is the signature, here 43 at offset 1; the third field is ignored.
  EXPECT_EQ(helper->guess_file_type(text("xCD")), "x/c");
  // An empty signature matches wherever data goes on past its offset, so offset 3 means four bytes
  // or more, and three are too few.
  EXPECT_EQ(helper->guess_file_type(text("zzzz")), "x/four-bytes-or-more");
  EXPECT_EQ(helper->guess_file_type(text("zzz")), "unknown/unknown");
}

// Broken JSON and a failing read are reported in the application log. JSON that parses but has the
// wrong root, or an empty one, is reported on stderr instead, hence the two ways of checking.
TEST_F(FileTypeHelperTest, TablesThatDoNotLoadStayEmpty) {
  const auto malformed = from_json("{ not json");
  EXPECT_NE(log().find("[SYS][SYS][RISKY] load file type info failed: "), std::string::npos) << log();
  const auto unreadable = FileTypeHelper::create(FailingStream::create(FailingStream::Fail::read));
  EXPECT_NE(log().find("[SYS][SYS][RISKY] read file type info failed: disk gone"), std::string::npos) << log();

  struct Case {
    const char* json;
    const char* warning;
  };
  const Case cases[] = {
      {"[1, 2]", "Failed to load and get file type json root object."},
      {"{}", "Root object is empty object"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const auto helper = from_json(c.json);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.warning), std::string::npos) << c.json;
    EXPECT_TRUE(helper->get_file_types().empty()) << c.json;
  }
  // The raw pointers are borrowed from the two helpers above, which own the objects to the end of
  // the test.
  for (const auto* helper : {malformed.get(), unreadable.get()}) {
    EXPECT_TRUE(helper->get_file_types().empty());
    EXPECT_EQ(helper->guess_file_type(text("%PDF-1.7")), "unknown/unknown");
  }
}

// The close comes after the whole table has been read, so its failure is only logged and the
// entries stay usable.
TEST_F(FileTypeHelperTest, AFailedCloseKeepsWhatWasRead) {
  const auto helper = FileTypeHelper::create(FailingStream::create(FailingStream::Fail::close));
  EXPECT_NE(log().find("close file type info resource stream failed: cannot close"), std::string::npos) << log();
  EXPECT_EQ(helper->guess_file_type(text("%PDF-1.7")), "application/pdf");
}

// Given a path, create loads from the application's resources. A path that does not exist there is
// logged and leaves an empty table, with which even empty data can be asked about.
TEST_F(FileTypeHelperTest, MissingResourceGivesUnknownForEverything) {
  const auto helper = FileTypeHelper::create("/app/settings/no-such-table.json");
  EXPECT_NE(log().find("load file type info failed: The resource at “/app/settings/no-such-table.json” does not exist"),
            std::string::npos)
      << log();
  EXPECT_TRUE(helper->get_file_types().empty());
  EXPECT_EQ(helper->guess_file_type(text("%PDF-1.7")), "unknown/unknown");
  EXPECT_EQ(helper->guess_file_type(Bytes()), "unknown/unknown");
}

}  // namespace
}  // namespace file_type_helper_test
